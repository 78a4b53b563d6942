/*
 * Shows a TPrompt as a QMessageBox with German captions. The kind picks the title and icon, and
 * each requested button flag adds a button that maps back to its result. The help button opens the
 * prompt's help topic and shows the box again until another answer is given.
 */
#include "ui/TQtUserPrompts.h"

#include "ui/THelpSystem.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <map>

TQtUserPrompts::TQtUserPrompts(THelpSystem *help, QWidget *parent)
    : FHelp(help)
    , FParent(parent)
{
}

QString TQtUserPrompts::Caption(TPromptKind kind)
{
    switch (kind) {
    case TPromptKind::Information:
        return QStringLiteral("Informationen");
    case TPromptKind::Confirmation:
        return QStringLiteral("Bestätigen");
    case TPromptKind::Warning:
        return QStringLiteral("Warnung");
    case TPromptKind::Error:
        return QStringLiteral("Fehler");
    }
    return {};
}

TPromptResult TQtUserPrompts::Show(const TPrompt &prompt)
{
    QMessageBox box(FParent);
    box.setWindowTitle(Caption(prompt.Kind));
    // Modal for its window only, so that the help window it opens can be read while it waits.
    if (FParent != nullptr)
        box.setWindowModality(Qt::WindowModal);
    // Both "\r\n" and a lone "\r" become "\n", so each break in the text shows once.
    QString text = prompt.Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);
    switch (prompt.Kind) {
    case TPromptKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case TPromptKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    case TPromptKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TPromptKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }

    // Each added answer button maps back to the flag that asked for it.
    std::map<QAbstractButton *, TPromptResult> results;
    auto add = [&](TPromptButton button, const QString &caption, QMessageBox::ButtonRole role) {
        if (prompt.Buttons & button)
            results[box.addButton(caption, role)] = button;
    };
    add(pbYes, QStringLiteral("&Ja"), QMessageBox::YesRole);
    add(pbNo, QStringLiteral("&Nein"), QMessageBox::NoRole);
    add(pbOK, QStringLiteral("OK"), QMessageBox::AcceptRole);
    add(pbCancel, QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    QPushButton *help = nullptr;
    if (prompt.Buttons & pbHelp)
        help = box.addButton(QStringLiteral("&Hilfe"), QMessageBox::HelpRole);
    // A prompt that asks for none of Yes, No, OK or Cancel still gets an OK button, so it can
    // always be answered.
    if (results.empty())
        results[box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole)] = pbOK;

    // Closing the box counts as its cancel button, or its safe answer where there is none.
    const TPromptResult closed =
        (prompt.Buttons & pbCancel) ? pbCancel : ((prompt.Buttons & pbNo) ? pbNo : prompt.SafeAnswer);
    // Closing without a click leaves clickedButton null, which is not in results. So pbYes|pbNo
    // closed yields pbNo, and a box with OK alone yields SafeAnswer.
    for (;;) {
        box.exec();
        QAbstractButton *clicked = box.clickedButton();
        // The help button is kept out of results, so it never ends the loop.
        if (clicked != nullptr && clicked == help) {
            if (FHelp != nullptr)
                FHelp->ShowTopic(prompt.HelpTopic);
            continue;
        }
        const auto found = results.find(clicked);
        return found == results.end() ? closed : found->second;
    }
}
