/*
 * Collects one run's outcome and turns it into what the set stores. The run calls NoteWarning and
 * NoteArchive while it works; End then picks the text for the result and passes it through
 * OneLine; Store hands result, text, archive and end time to the set. Begin must come first, since
 * it resets everything an earlier run left behind.
 */
#include "engine/TRunReport.h"

#include "platform/Windows1252.h"
#include "settings/TCustomBackupFile.h"

#include <QRegularExpression>

void TRunReport::Begin()
{
    *this = TRunReport();
}

void TRunReport::NoteWarning(const QString &text)
{
    // Only an empty slot is filled, so an empty warning text does not block a later real one.
    if (FFirstWarning.isEmpty())
        FFirstWarning = text;
}

void TRunReport::End(TDateTime ended, TRunResult result, const QString &error, const QStringList &secrets)
{
    FEnded = ended;
    FResult = result;
    QString text;
    switch (result) {
    case TRunResult::Failed:
        text = error;
        break;
    case TRunResult::Cancelled:
        text = QStringLiteral("Backup wurde abgebrochen");
        break;
    case TRunResult::Warnings:
        text = FFirstWarning;
        break;
    case TRunResult::Success:
        break;
    }
    // A cancelled or failed run has put no archive in place.
    if (result == TRunResult::Failed || result == TRunResult::Cancelled)
        FArchive.clear();
    FText = OneLine(text, secrets);
    FArchive = OneLine(FArchive, {});
}

void TRunReport::Store(TCustomBackupFile &file, const QString &setName) const
{
    file.SetLastRunOf(setName, FEnded, FResult, FText, FArchive);
}

QString TRunReport::OneLine(const QString &text, const QStringList &secrets)
{
    QString line = text;
    // Example: a three-letter secret "ab1" becomes "***" in "pw ab1." but stays inside "tab12".
    for (const QString &secret : secrets) {
        if (secret.isEmpty())
            continue;
        // A short secret inside a longer word is a coincidence; replacing it there would garble the text and hint
        // at the secret.
        if (secret.size() >= 4)
            line.replace(secret, QStringLiteral("***"));
        else
            line.replace(
                QRegularExpression(
                    QStringLiteral("(?<![\\p{L}\\p{N}])%1(?![\\p{L}\\p{N}])").arg(QRegularExpression::escape(secret))),
                QStringLiteral("***"));
    }
    // Secrets were replaced first, while the text still matched them exactly; the round trip then
    // leaves only what Windows-1252 can store.
    line = Windows1252::Decode(Windows1252::Encode(line));
    for (QChar &c : line) {
        const char16_t u = c.unicode();
        // C0 controls, DEL and the C1 range become blanks, which simplified then merges and trims.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            c = u' ';
    }
    line = line.simplified();
    // Example: 250 characters become 199 plus the ellipsis, exactly MaxTextLength; the ellipsis
    // exists in Windows-1252.
    if (line.size() > MaxTextLength)
        line = line.left(MaxTextLength - 1) + u'…';
    return line;
}
