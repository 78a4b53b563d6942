// Qt's own windows and texts in German, whatever language the desktop speaks.
#include "DialogTestSupport.h"

#include "engine/TRunView.h"
#include "ui/common/TGermanUi.h"
#include "ui/dialogs/TIntervalDlg.h"
#include "ui/main/TStatusForm.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QTranslator>
#include <gtest/gtest.h>

using namespace DialogTest;

namespace {

// Qt's German translation for the life of a test, on a desktop whose language is English.
class GermanUi : public ::testing::Test
{
protected:
    // Owned by the fixture: TGermanUi::Install returns it already installed, and TearDown removes
    // and deletes it; it stays null if Install found no translation.
    QTranslator *Translator = nullptr;
    QLocale Before;

    // English is set as the default locale first, so any German text in the dialogs can only come
    // from the installed translator.
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Translator = TGermanUi::Install(*QCoreApplication::instance());
        ASSERT_NE(Translator, nullptr) << "qtbase_de.qm is missing: install qt6-translations-l10n";
    }
    void TearDown() override
    {
        // TearDown also runs after the failed ASSERT in SetUp, when Translator is null.
        if (Translator != nullptr) {
            QCoreApplication::removeTranslator(Translator);
            delete Translator;
        }
        // The default locale ends as German, not as the English set in SetUp.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
};

// Every text a window shows in its buttons, labels, group boxes and title.
QStringList TextsOf(QWidget &window)
{
    QStringList texts{window.windowTitle()};
    // Only visible children count, so hidden widgets of a dialog add no text to the check.
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>())
        if (button->isVisible())
            texts << button->text();
    for (const QLabel *label : window.findChildren<QLabel *>())
        if (label->isVisible())
            texts << label->text();
    for (const QGroupBox *box : window.findChildren<QGroupBox *>())
        if (box->isVisible())
            texts << box->title();
    // removeAll of a null QString also drops empty texts, since they compare equal, so a window
    // without a title adds nothing.
    texts.removeAll(QString());
    return texts;
}

// English words of Qt's dialogs that must not show.
void ExpectNoEnglish(const QStringList &texts, const char *window)
{
    for (const QString &text : texts) {
        QString plain = text;
        // Mnemonic ampersands are removed so that "&Open" is caught as "Open"; the check is a
        // case-sensitive substring test, so a longer word holding "Open" also fails.
        plain.remove(u'&');
        for (const char *english : {"Cancel", "Open", "Choose", "Look in", "Directory", "Print", "Printer",
                                    "Properties", "Options", "Copies", "Pages", "Close", "File name"})
            EXPECT_FALSE(plain.contains(QLatin1String(english), Qt::CaseSensitive))
                << window << ": \"" << text.toStdString() << "\"";
    }
}

// NativeText goes through the installed translator, which is where "Entf" and "Strg" come from;
// the locale alone is English here.
TEST_F(GermanUi, KeyNamesAreGerman)
{
    const struct
    {
        QKeySequence Key;
        const char16_t *Name;
    } cases[] = {
        {QKeySequence(Qt::Key_Delete), u"Entf"},
        {QKeySequence(Qt::Key_Insert), u"Einfg"},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), u"Strg+Einfg"},
        {QKeySequence(Qt::CTRL | Qt::Key_A), u"Strg+A"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.Key.toString(QKeySequence::NativeText), QString::fromUtf16(c.Name));
}

TEST_F(GermanUi, TheFolderAndPrintDialogsSpeakGerman)
{
    QFileDialog folder(nullptr, QStringLiteral("Quellverzeichnis hinzufügen:"), QDir::tempPath());
    // The non-native dialog builds Qt's own widgets, whose texts the qtbase translation covers and
    // which findChildren in TextsOf can reach.
    folder.setOption(QFileDialog::DontUseNativeDialog);
    folder.setFileMode(QFileDialog::Directory);
    folder.setOption(QFileDialog::ShowDirsOnly);
    ASSERT_TRUE(Activate(folder));
    const QStringList folderTexts = TextsOf(folder);
    // On failure, every text of the window is printed joined by '|', so the message shows what
    // appeared instead.
    EXPECT_TRUE(folderTexts.contains(QStringLiteral("Abbrechen"))) << folderTexts.join(u'|').toStdString();
    ExpectNoEnglish(folderTexts, "folder dialog");
    folder.hide();

    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPrintDialog print(&printer);
    ASSERT_TRUE(Activate(print));
    const QStringList printTexts = TextsOf(print);
    // filter matches on the raw text, so "&Drucken" counts but a text whose mnemonic splits the
    // word would not.
    EXPECT_TRUE(printTexts.filter(QStringLiteral("Drucken")).size() > 0) << printTexts.join(u'|').toStdString();
    ExpectNoEnglish(printTexts, "print dialog");
    print.hide();
}

// The clock is Tuesday 15 December 2026 at 18:00, after the daily 12:00, so the first preview is
// the next day, Wednesday the 16th, and the second is Thursday the 17th.
TEST_F(GermanUi, TheIntervalPreviewNamesDaysInGerman)
{
    TRecordingPrompts prompts;
    TFixedClock clock(DateTime::Encode(2026, 12, 15, 18, 0));
    TIntervalDlg dialog(prompts, clock);
    TInterval daily;
    daily.IntervalType = itDaily;
    daily.Time = DateTime::EncodeTime(12, 0);
    daily.DailyDays = 0x7F;
    dialog.LoadInterval(daily);
    ASSERT_TRUE(Activate(dialog));
    // The weekday and month names come from the German long date format.
    EXPECT_EQ(dialog.LabelNextBackup1->text(), QStringLiteral("Mittwoch, 16. Dezember 2026 12:00"));
    EXPECT_EQ(dialog.LabelNextBackup2->text(), QStringLiteral("Donnerstag, 17. Dezember 2026 12:00"));
}

} // namespace

namespace {

// Pictures for a look by eye, with Qt's German translation: written only when QUARVO_SCREENSHOT_DIR names a folder.
class GermanUiScreenshotTest : public GermanUi
{
};

TEST_F(GermanUiScreenshotTest, WritesThePicturesOfQtsDialogsAndAFailedRun)
{
    const QString folder = qEnvironmentVariable("QUARVO_SCREENSHOT_DIR");
    // Without the variable, the test is skipped instead of failing.
    if (folder.isEmpty())
        GTEST_SKIP() << "set QUARVO_SCREENSHOT_DIR to write the pictures";
    QDir().mkpath(folder);
    // Each picture activates its window, grabs it, saves "<name>.png" and hides it again, so the
    // next window is shown alone. EXPECT rather than ASSERT lets the later pictures still be
    // written after one fails.
    const auto save = [&](QWidget &widget, const char *name) {
        EXPECT_TRUE(Activate(widget));
        EXPECT_TRUE(widget.grab().save(folder + u'/' + QLatin1String(name) + QStringLiteral(".png")));
        widget.hide();
    };

    QFileDialog directory(nullptr, QStringLiteral("Quellverzeichnis hinzufügen:"), QDir::homePath());
    directory.setOption(QFileDialog::DontUseNativeDialog);
    directory.setFileMode(QFileDialog::Directory);
    directory.setOption(QFileDialog::ShowDirsOnly);
    // This window is resized before its picture, and the status form below is as well; the print
    // and interval dialogs keep their own size.
    directory.resize(640, 420);
    save(directory, "german-folder-dialog");

    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPrintDialog print(&printer);
    save(print, "german-print-dialog");

    TRecordingPrompts prompts;
    TFixedClock clock(DateTime::Encode(2026, 12, 15, 18, 0));
    TIntervalDlg interval(prompts, clock);
    TInterval daily;
    daily.IntervalType = itDaily;
    daily.Time = DateTime::EncodeTime(12, 0);
    daily.DailyDays = 0x7F;
    interval.LoadInterval(daily);
    save(interval, "german-interval-dialog");

    TStatusForm status(nullptr, &clock);
    status.AddMessage(skInformation, QStringLiteral("Start Backup"));
    status.AddMessage(skDestRemovable, QStringLiteral("Sicherung nach /media/anna/Sicherung"));
    status.AddMessage(skError, QStringLiteral("Backup fehlgeschlagen"));
    // Button state 1 is set before the grab, and the picture is named for a failed run.
    status.SetButtonState(1);
    status.resize(520, 300);
    save(status, "german-failed-run-status");
}

} // namespace
