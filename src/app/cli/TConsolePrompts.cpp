/*
 * Prints every prompt on standard error with a German caption chosen by its kind and answers it
 * with the prompt's own SafeAnswer, which no --yes flag can change.
 */
#include "app/cli/TConsolePrompts.h"

#include <QTextStream>

TConsolePrompts::TConsolePrompts(QTextStream &err)
    : FErr(err)
{}

TPromptResult TConsolePrompts::Show(const TPrompt &prompt)
{
    QString caption;
    switch (prompt.Kind) {
    case TPromptKind::Information:
        caption = QStringLiteral("Informationen");
        break;
    case TPromptKind::Confirmation:
        caption = QStringLiteral("Bestätigen");
        break;
    case TPromptKind::Warning:
        caption = QStringLiteral("Warnung");
        break;
    case TPromptKind::Error:
        caption = QStringLiteral("Fehler");
        break;
    }
    // A kind outside the four cases leaves the caption empty.
    FErr << caption << u": " << prompt.Text << Qt::endl;
    if (prompt.Kind == TPromptKind::Confirmation) {
        QString answer;
        // The printed answer is the one returned below; values other than Yes, No and Cancel are
        // printed as OK.
        switch (prompt.SafeAnswer) {
        case pbYes:
            answer = QStringLiteral("Ja");
            break;
        case pbNo:
            answer = QStringLiteral("Nein");
            break;
        case pbCancel:
            answer = QStringLiteral("Abbrechen");
            break;
        default:
            answer = QStringLiteral("OK");
            break;
        }
        FErr << u"  Antwort: " << answer << Qt::endl;
    }
    return prompt.SafeAnswer;
}
