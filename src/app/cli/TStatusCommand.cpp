/*
 * Judges the sets with SetHealth::JudgeAll and prints the result either as tab-separated lines or
 * as one JSON document, then returns the worst state's severity as the exit code. Run parses the
 * arguments, checks the settings file and the named set, judges every set and keeps only the named
 * one. An EQuarvoError while opening or judging is not passed on; it is printed to standard error
 * and becomes exit code 3. The JSON is assembled by hand: each value is quoted through JsonText,
 * and times go through IsoTime with an explicit UTC offset.
 */
#include "app/cli/TStatusCommand.h"

#include "app/cli/TCliContext.h"
#include "app/cli/TCliUsageError.h"
#include "app/cli/TConsole.h"
#include "platform/EQuarvoError.h"
#include "platform/TClock.h"
#include "schedule/TSetHealth.h"
#include "settings/TBackupFile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

namespace {

// Exit code for a missing settings file or set. It lies above every severity that the judged
// states give.
constexpr int CannotJudge = 3;

QString Timestamp(const std::optional<TDateTime> &value)
{
    // Used for the plain-text lines, where an absent time shows as "-".
    return value ? DateTime::FormatTimestamp(*value) : QStringLiteral("-");
}

// ISO 8601 with the offset of local time at that moment, also for UTC, e.g. "2009-01-05T14:30:00+01:00".
QJsonValue IsoTime(const std::optional<TDateTime> &value)
{
    if (!value)
        return QJsonValue::Null;
    const QDateTime local = DateTime::ToQDateTime(*value);
    // offsetFromUtc is in seconds, e.g. 3600 gives 60 minutes and thus "+01:00". For -16200 the
    // offset is -270, so the sign is "-" and 270 minutes give "-04:30".
    const int offset = local.offsetFromUtc() / 60;
    const int minutes = std::abs(offset);
    return QString(local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
                   QStringLiteral("%1%2:%3")
                       .arg(offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                       .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                       .arg(minutes % 60, 2, 10, QLatin1Char('0')));
}

// One JSON value as text, with JSON's quoting.
QString JsonText(const QJsonValue &value)
{
    // A lone value is serialized by wrapping it in a one-element array and cutting off the
    // brackets. For example, the string a"b becomes ["a\"b"] and then "a\"b", and null becomes
    // null.
    const QString array = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return array.mid(1, array.size() - 2);
}

QJsonValue TextOrNull(const QString &text)
{
    // Empty text turns into JSON null, so a set with no archive or no message shows null rather
    // than "".
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

QString TStatusCommand::Description() const
{
    return QStringLiteral("zeigt den Zustand der Sätze (oder des einen Satzes): je Zeile Name, Zustand (OK,\n"
                          "Warnungen, fehlgeschlagen, überfällig, nie gesichert, manuell), letzter Lauf, nächstes\n"
                          "Backup und Meldung, durch Tabulatoren getrennt; mit --json ein JSON-Dokument.\n"
                          "Rückgabewert 0 wenn alle beurteilten Sätze OK sind, 1 bei Warnungen oder nie\n"
                          "gesicherten Sätzen, 2 wenn ein Satz fehlgeschlagen oder überfällig ist, 3 wenn die\n"
                          "Einstellungsdatei oder der Satz fehlt. Beurteilt wird wie bei eingeschaltetem Auto-Backup.");
}

QString TStatusCommand::Line(const TSetHealth &set)
{
    // An empty result text still leaves the fourth tab, so every line has five fields.
    return set.Name + u'\t' + SetHealth::Text(set.State) + u'\t' + Timestamp(set.Facts.LastRun) + u'\t' +
           Timestamp(set.NextRun) + u'\t' + set.Facts.LastResultText;
}

// Written by hand so that the keys keep the documented order, which QJsonObject would sort.
QString TStatusCommand::Json(const std::vector<TSetHealth> &sets)
{
    QStringList list;
    for (const TSetHealth &set : sets) {
        const TSetFacts &facts = set.Facts;
        // The array's order is the order the keys are written in. lastResult is the result as an
        // integer, or null when the set has none.
        const std::pair<const char *, QJsonValue> fields[] = {
            {"name", set.Name},
            {"state", SetHealth::Id(set.State)},
            {"lastRun", IsoTime(facts.LastRun)},
            {"lastResult", facts.LastResult ? QJsonValue(int(*facts.LastResult)) : QJsonValue(QJsonValue::Null)},
            {"lastSuccess", IsoTime(facts.LastBackup)},
            {"nextRun", IsoTime(set.NextRun)},
            {"archive", TextOrNull(facts.LastArchive)},
            {"message", TextOrNull(facts.LastResultText)},
        };
        QStringList members;
        for (const auto &[key, value] : fields)
            members.append(QStringLiteral("\"%1\": %2").arg(QString::fromUtf8(key), JsonText(value)));
        // Each set becomes one line, indented by four spaces, with its members separated by ", ".
        list.append(QStringLiteral("    {") + members.join(QStringLiteral(", ")) + u'}');
    }
    // With no sets the document stays on one line instead of opening an empty bracket block.
    if (list.isEmpty())
        return QStringLiteral("{\"sets\": []}\n");
    // For two sets this gives "{"sets": [", then one line per set joined by ",\n", and then "]}".
    return QStringLiteral("{\"sets\": [\n") + list.join(QStringLiteral(",\n")) + QStringLiteral("\n]}\n");
}

int TStatusCommand::Run(TCliContext &context, const QStringList &arguments)
{
    bool json = false;
    QString only;
    // --json may appear anywhere. Any other "--" argument, or a second set name, is a usage error.
    // A null only means all sets.
    for (const QString &argument : arguments) {
        if (argument == u"--json")
            json = true;
        else if (argument.startsWith(u"--") || !only.isNull())
            throw TCliUsageError(QStringLiteral("Der Befehl status erwartet höchstens einen Satz und --json."));
        else
            only = argument;
    }
    std::vector<TSetHealth> sets;
    // Only the checks and the judging sit in the try block. Failures there become exit code 3
    // instead of an exception, unlike the usage error above.
    try {
        if (!QFileInfo(context.SettingsFile()).isFile())
            throw EQuarvoError(QStringLiteral("Die Einstellungsdatei %1 gibt es nicht.").arg(context.SettingsFile()));
        const TBackupFile &file = context.BackupFile();
        if (!only.isNull() && !file.SetExists(only))
            throw EQuarvoError(QStringLiteral("Den Satz \"%1\" gibt es nicht.").arg(only));
        // true matches the description's promise that sets are judged as with automatic backup
        // switched on.
        sets = SetHealth::JudgeAll(file, true, TSystemClock());
    } catch (const EQuarvoError &e) {
        context.Console().Err() << e.Message() << Qt::endl;
        return CannotJudge;
    }
    // All sets are judged first, and then everything except the named set is dropped.
    if (!only.isNull())
        std::erase_if(sets, [&only](const TSetHealth &set) { return set.Name != only; });

    QTextStream &out = context.Console().Out();
    if (json) {
        out << Json(sets);
    } else {
        for (const TSetHealth &set : sets)
            out << Line(set) << u'\n';
    }
    // The exit code is the severity of the worst state among the sets that are left.
    return SetHealth::Severity(SetHealth::Worst(sets));
}
