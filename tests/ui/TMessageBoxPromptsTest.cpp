/*
 * Checks that the message-box prompt makes the prompt's requested default the box's default
 * button. It shows a real modal box and presses Enter in it. The zero-delay timer is queued before
 * Show, so it fires inside the box's event loop and can find the box as the active modal widget.
 */
#include "ui/common/TMessageBoxPrompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Shows the prompt in a real box and presses Enter in it; gives back the answer and the default button's text.
std::pair<TPromptResult, QString> EnterIn(const TPrompt &prompt)
{
    // Stays empty when no box is found or the box has no default button, so the text check then
    // fails instead of passing by accident.
    QString defaultText;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        if (box->defaultButton() != nullptr)
            defaultText = box->defaultButton()->text();
        // Enter triggers the default button, so the returned answer shows which button the box
        // made default.
        QTest::keyClick(box, Qt::Key_Return);
    });
    TMessageBoxPrompts prompts;
    const TPromptResult answer = prompts.Show(prompt);
    return {answer, defaultText};
}

} // namespace

TEST(TMessageBoxPrompts, EnterPressesTheDefaultButton)
{
    const QString question = QStringLiteral("Sollen sämtliche Dateien nach erfolgreicher Sicherung gelöscht werden?");
    // Both cases offer the same three buttons and change only the requested default. The expected
    // text keeps the '&' that marks the access key.
    const struct
    {
        const char *What;
        unsigned Default;
        TPromptResult Answer;
        QString Text;
    } cases[] = {
        {"No as default", pbNo, pbNo, QStringLiteral("&Nein")},
        {"Yes as default", pbYes, pbYes, QStringLiteral("&Ja")},
    };
    for (const auto &c : cases) {
        const auto [answer, text] =
            EnterIn({TPromptKind::Confirmation, question, pbYes | pbNo | pbHelp, 213, pbNo, c.Default});
        EXPECT_EQ(answer, c.Answer) << c.What;
        EXPECT_EQ(text, c.Text) << c.What;
    }
}
