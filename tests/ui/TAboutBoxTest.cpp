/*
 * Checks the about box's title, product and version labels and window flags. It also checks that
 * opening the product page hands an https URL to the given opener and shows no prompt, or, when
 * the opener returns false, returns false and shows exactly one error prompt.
 */
#include "DialogTestSupport.h"

#include "ui/dialogs/TAboutBox.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace DialogTest;

namespace {

TEST(TAboutBoxTest, ShowsNameAndVersionAndAnEmptyLabelWithoutVersion)
{
    TAboutBox box(QStringLiteral("3.1.0.8"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Info über Quarvo Backup"));
    EXPECT_EQ(box.ProductName->text(), QStringLiteral("Quarvo Backup"));
    EXPECT_EQ(box.LabelVersion->text(), QStringLiteral("Version 3.1.0.8"));
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(box.windowFlags() & Qt::WindowCloseButtonHint);

    // An empty version string leaves the version label empty, without the word that prefixes a
    // real version.
    TAboutBox withoutVersion{QString()};
    EXPECT_EQ(withoutVersion.LabelVersion->text(), QString());
}

TEST(TAboutBoxTest, WebPageOpensInTheBrowserOrTellsWhyNot)
{
    TRecordingPrompts prompts;
    QUrl asked;
    EXPECT_TRUE(TAboutBox::OpenProductPage(prompts, [&](const QUrl &url) {
        asked = url;
        return true;
    }));
    EXPECT_EQ(asked.scheme(), QStringLiteral("https"));
    EXPECT_TRUE(prompts.Shown.isEmpty());

    EXPECT_FALSE(TAboutBox::OpenProductPage(prompts, [](const QUrl &) { return false; }));
    ASSERT_EQ(prompts.Shown.size(), 1);
    EXPECT_EQ(prompts.Shown[0].Kind, TPromptKind::Error);
    EXPECT_EQ(prompts.Shown[0].Text, QStringLiteral("Internetverbindung ist nicht korrekt eingerichtet"));
}

} // namespace
