/*
 * Tests the password frame and the password dialog of a backup set. The frame part covers its
 * change callback and match check. The dialog part checks that OK stores the password only when
 * both fields agree and that Cancel keeps the stored one. Each modal run of the dialog is scripted
 * by the callback passed to ExecuteForSet, whose return value becomes the run's result.
 */
#include "DialogTestSupport.h"

#include "platform/EQuarvoError.h"
#include "settings/TBackupFile.h"
#include "ui/dialogs/TFramePassword.h"
#include "ui/dialogs/TPasswordDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace DialogTest;

namespace {

TEST(TFramePasswordTest, TypingRaisesChangesAndMismatchesFailWithTheFramesSpelling)
{
    TFramePassword frame;
    int changes = 0;
    frame.OnChange = [&] { ++changes; };
    // Setting the password in code fills both fields without firing OnChange, so the count is
    // still zero afterwards.
    frame.SetPassword(QStringLiteral("Geheim"));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(frame.EditPwd1->echoMode(), QLineEdit::Password);
    EXPECT_EQ(frame.Label1->text(), QStringLiteral("Paßwort eingeben:"));
    EXPECT_EQ(frame.Label2->text(), QStringLiteral("Paßwort bestätigen:"));
    EXPECT_TRUE(frame.PasswordsMatch());
    EXPECT_EQ(frame.GetPassword(), QStringLiteral("Geheim"));

    // Selecting all first makes the typed text replace the field's content. Each of the six
    // keystrokes of "geheim" fires OnChange once, giving 6.
    frame.EditPwd2->selectAll();
    QTest::keyClicks(frame.EditPwd2, QStringLiteral("geheim"));
    EXPECT_EQ(changes, 6);
    EXPECT_FALSE(frame.PasswordsMatch()); // letter case counts
    try {
        // With differing fields, GetPassword throws EQuarvoError instead of returning either
        // field's text.
        frame.GetPassword();
        FAIL() << "differing fields must fail";
    } catch (const EQuarvoError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Die Paßwörter müssen identisch sein."));
    }
}

TEST(TPasswordDlgTest, OkStoresOnlyMatchingPasswordsAndCancelKeepsTheOld)
{
    QTemporaryDir dir;
    TBackupFile record;
    record.SetFileName(dir.filePath(QStringLiteral("Backup.ini")));
    record.SelectSet(QStringLiteral("Satz"));
    // Starting from "alt" lets each case show whether the stored value changed.
    record.SetPassword(QStringLiteral("alt"));
    TRecordingPrompts prompts;

    // Typing a new password and cancelling keeps the old one.
    EXPECT_FALSE(TPasswordDlg::ExecuteForSet(nullptr, record, prompts, [](TPasswordDlg &dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Paßwort-Dialog"));
        // The dialog opens with the set's current password already in the first field.
        EXPECT_EQ(dlg.FramePassword1->EditPwd1->text(), QStringLiteral("alt"));
        dlg.FramePassword1->SetPassword(QStringLiteral("neu"));
        dlg.CancelBtn->click();
        return dlg.result();
    }));
    EXPECT_EQ(record.Password(), QStringLiteral("alt"));

    // A mismatch keeps the dialog open with the dialog's spelling; matching fields close it.
    EXPECT_TRUE(TPasswordDlg::ExecuteForSet(nullptr, record, prompts, [&](TPasswordDlg &dlg) {
        // Activation is needed so that the focus check sees real keyboard focus on the first
        // field.
        EXPECT_TRUE(Activate(dlg));
        EXPECT_EQ(QApplication::focusWidget(), dlg.FramePassword1->EditPwd1);
        dlg.FramePassword1->EditPwd1->setText(QStringLiteral("Neu"));
        dlg.FramePassword1->EditPwd2->setText(QStringLiteral("neu"));
        dlg.OKBtn->click();
        // After a mismatch the dialog stays open, so the second OK click decides what the run
        // returns.
        EXPECT_TRUE(dlg.isVisible());
        // The dialog reports the mismatch through the prompts object and spells it with "ss",
        // unlike the frame's exception text with "ß".
        EXPECT_EQ(prompts.Texts(), QStringList{QStringLiteral("Die Passwörter müssen identisch sein.")});
        dlg.FramePassword1->EditPwd2->setText(QStringLiteral("Neu"));
        dlg.OKBtn->click();
        return dlg.result();
    }));
    EXPECT_EQ(record.Password(), QStringLiteral("Neu"));

    // Both fields empty: accepted, the set has no password any more.
    EXPECT_TRUE(TPasswordDlg::ExecuteForSet(nullptr, record, prompts, [](TPasswordDlg &dlg) {
        // An empty QString in both fields counts as matching, so OK clears the set's password.
        dlg.FramePassword1->SetPassword(QString());
        dlg.OKBtn->click();
        return dlg.result();
    }));
    EXPECT_EQ(record.Password(), QString());
}

} // namespace
