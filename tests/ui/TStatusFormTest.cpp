/*
 * Tests the status window's row list and its buttons. Consecutive compress or test files in one
 * directory share a single open row, which shows the latest file. Another directory, a test file
 * or a message closes that row into a directory summary with a file count. Rows strips the time
 * stamp so texts compare directly, and the clock given to the form fixes that stamp.
 */
#include "UiTestSupport.h"

#include "platform/EQuarvoError.h"
#include "ui/common/TProgramIcons.h"
#include "ui/main/TStatusForm.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace QuarvoUiTest;

namespace {

// Row texts without their 9-character time stamp.
QStringList Rows(const TStatusForm &form)
{
    QStringList rows;
    for (int i = 0; i < form.RowCount(); ++i)
        rows << form.RowText(i).mid(9);
    return rows;
}

// Collects each row's image index, so cases can compare the image a row gets once it is closed.
QList<int> Images(const TStatusForm &form)
{
    QList<int> images;
    for (int i = 0; i < form.RowCount(); ++i)
        images << form.RowImage(i);
    return images;
}

} // namespace

TEST(TStatusForm, GroupsFilesByDirectoryAndClosesWithTheRightImage)
{
    // The fixed clock makes the 9-character stamp predictable, "10:15:02 " as checked at the end.
    TFixedClock clock(DateTime::Encode(2024, 3, 5, 10, 15, 2));
    TStatusForm form(nullptr, &clock);
    form.AddCompressFile(QStringLiteral("/daten/A/1.txt"));
    form.AddCompressFile(QStringLiteral("/daten/A/2.txt"));
    form.AddCompressFile(QStringLiteral("/daten/A/3.txt"));
    // Three files in /daten/A still make one open row, and it shows the latest file.
    EXPECT_EQ(Rows(form), QStringList{QStringLiteral("Komprimiere /daten/A/3.txt")});
    form.AddCompressFile(QStringLiteral("/daten/B/1.txt"));
    // The message closes the open /daten/B row. In every case shown, the message row's image is
    // the number passed minus one, so 1 gives 0 here.
    form.AddMessage(1, QStringLiteral("Komprimieren beendet"));
    EXPECT_EQ(Rows(form),
              (QStringList{QStringLiteral("/daten/A (3 Datei(en))"), QStringLiteral("/daten/B (1 Datei(en))"),
                           QStringLiteral("Komprimieren beendet")}));
    // In these cases, a closed compress row gets image 10 and a closed test row image 7.
    EXPECT_EQ(Images(form), (QList<int>{10, 10, 0}));
    EXPECT_EQ(form.RowText(0).left(9), QStringLiteral("10:15:02 "));
}

TEST(TStatusForm, RowRulesFromTheTable)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TStatusForm &)> Steps;
        QStringList Rows;
        QList<int> Images;
    };
    const TCase cases[] = {
        {"a test file of another directory closes the compress row with the test image",
         [](TStatusForm &f) {
             f.AddCompressFile(QStringLiteral("/a/x"));
             f.AddTestFile(QStringLiteral("/b/y"));
         },
         {QStringLiteral("/a (1 Datei(en))"), QStringLiteral("Teste /b/y")},
         {7, 2}},
        {"directories that differ in letter case open two rows",
         [](TStatusForm &f) {
             // Directory comparison keeps letter case, so "/Daten" and "/daten" are different
             // groups.
             f.AddCompressFile(QStringLiteral("/Daten/a"));
             f.AddCompressFile(QStringLiteral("/daten/b"));
         },
         {QStringLiteral("/Daten (1 Datei(en))"), QStringLiteral("Komprimiere /daten/b")},
         {10, 2}},
        {"a relative name with native separators groups by its folder",
         [](TStatusForm &f) {
             // A relative name is split at its last separator as well, so the group is
             // "Daten/Briefe".
             f.AddTestFile(QStringLiteral("Daten/Briefe/a.txt"));
             f.AddTestFile(QStringLiteral("Daten/Briefe/b.txt"));
             f.AddMessage(2, QStringLiteral("Backup beendet"));
         },
         {QStringLiteral("Daten/Briefe (2 Datei(en))"), QStringLiteral("Backup beendet")},
         {7, 1}},
        {"a message on an empty list closes nothing",
         [](TStatusForm &f) { f.AddMessage(10, QStringLiteral("Fehler: x")); },
         {QStringLiteral("Fehler: x")},
         {9}},
        {"a file in the root keeps the root as its folder",
         [](TStatusForm &f) {
             // A file directly in / keeps "/" as its folder rather than an empty string.
             f.AddCompressFile(QStringLiteral("/a.txt"));
             f.AddMessage(1, QStringLiteral("ende"));
         },
         {QStringLiteral("/ (1 Datei(en))"), QStringLiteral("ende")},
         {10, 0}},
    };
    // Each case gets a fresh form without a clock, which is why only the text after the stamp is
    // compared.
    for (const TCase &c : cases) {
        TStatusForm form;
        c.Steps(form);
        EXPECT_EQ(Rows(form), c.Rows) << c.Name;
        EXPECT_EQ(Images(form), c.Images) << c.Name;
    }
}

TEST(TStatusForm, ButtonStatesCancelCloseAndRefuseOthers)
{
    TStatusForm form;
    int cancels = 0, minimises = 0;
    form.OnCancel = [&] { ++cancels; };
    form.OnMinimize = [&] { ++minimises; };
    form.show();

    // State 0 makes the button cancel. Both a click and Escape call OnCancel and leave the window
    // open, which gives 2.
    form.SetButtonState(0);
    EXPECT_EQ(form.ButtonCancel->text(), QStringLiteral("&Abbrechen"));
    form.ButtonCancel->click();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(cancels, 2);
    EXPECT_TRUE(form.isVisible());

    // Button1 reports to OnMinimize.
    form.Button1->click();
    EXPECT_EQ(minimises, 1);

    // State 1 turns the button into a close button. It hides the window without calling OnCancel,
    // so cancels stays 2.
    form.SetButtonState(1);
    EXPECT_EQ(form.ButtonCancel->text(), QStringLiteral("S&chliessen"));
    form.ButtonCancel->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(cancels, 2);

    try {
        // Any other state throws, and the previous state 1 stays in place.
        form.SetButtonState(2);
        FAIL() << "state 2 accepted";
    } catch (const EQuarvoError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Ungültiger Buttonstatus"));
    }
    EXPECT_EQ(form.ButtonState(), 1);
}

TEST(TStatusForm, EveryKindHasItsOwnIcon)
{
    QList<QImage> images;
    // Every status icon must be 16x16 and must differ, compared as QImage, from every other icon
    // in all pairs.
    for (int i = 0; i < TProgramIcons::StatusIconCount; ++i) {
        const QPixmap icon = TProgramIcons::StatusIcon(i);
        ASSERT_EQ(icon.size(), QSize(16, 16)) << i;
        images << icon.toImage();
    }
    for (int i = 0; i < images.size(); ++i)
        for (int j = i + 1; j < images.size(); ++j)
            EXPECT_NE(images[i], images[j]) << i << " and " << j;
}
