/*
 * Runs the command-line program as a child process against hand-written settings files and checks
 * what it leaves behind: its exit status, its timestamped output rows, its error text, the archive
 * and log it writes and the settings it writes back. RunCli starts the program with the given
 * arguments and collects both output streams once it ends. The three tests cover a table of runs
 * from clean to failing, a run cancelled by a signal while its command before the backup still
 * runs, and the overwrite question answered with and without --yes.
 */
#include "EngineTestFiles.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace EngineTest;

namespace {

struct TResult
{
    // Starts at -1, but RunCli always fills it from QProcess::exitCode.
    int Exit = -1;
    QString Out, Err;
};

// Blocks until the program ends or two minutes pass; after a timeout the result holds only the
// output that had been read by then.
TResult RunCli(const QStringList &args)
{
    QProcess cli;
    cli.start(QuarvoTest::CliPath(), args);
    cli.waitForFinished(120000);
    return {cli.exitCode(), QString::fromLocal8Bit(cli.readAllStandardOutput()),
            QString::fromLocal8Bit(cli.readAllStandardError())};
}

TEST(ConsoleRun, RunsASetFromAHandWrittenSettingsFile)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString ini = root + QStringLiteral("/Backup.ini");
    WriteFile(root + QStringLiteral("/Quelle/Brief.txt"), "Grüße");
    QDir().mkpath(root + QStringLiteral("/Ziel"));

    // Each row gives the settings lines of set "Daten", the options placed before the command, and
    // the set name typed on the command line. It also gives the expected exit status (0 done, 1
    // with warnings, 2 failed, as the rows show), the expected last output row without its time,
    // and a text stderr must contain.
    struct Case
    {
        const char *What;
        QStringList SetLines;
        QStringList Extra; // options before the command
        QString Set;
        int Exit;
        QString LastRow; // "" when the run never starts
        QString Err;
    };
    // The source list ends in '|', the separator between several sources, as the missing-source
    // row shows.
    const QString sources = QStringLiteral("SRCDIRS=%1/Quelle/|").arg(root);
    const QString dest = QStringLiteral("DESTDIR=%1/Ziel").arg(root);
    const Case cases[] = {
        {"clean",
         {sources, dest, QStringLiteral("SubDirs=1")},
         {},
         QStringLiteral("Daten"),
         0,
         QStringLiteral("Backup beendet"),
         QString()},
        {"set typed in other letter case",
         {sources, dest},
         {},
         QStringLiteral("daten"),
         0,
         QStringLiteral("Backup beendet"),
         QString()},
        {"missing source",
         {QStringLiteral("SRCDIRS=%1/Quelle/|%1/Fehlt|").arg(root), dest},
         {},
         QStringLiteral("Daten"),
         1,
         QStringLiteral("Backup mit Warnungen oder Fehlern beendet"),
         QString()},
        {"missing destination",
         {sources, QStringLiteral("DESTDIR=%1/KeinZiel").arg(root)},
         {},
         QStringLiteral("Daten"),
         2,
         QStringLiteral("Backup fehlgeschlagen"),
         QStringLiteral("Zielverzeichnis \"%1/KeinZiel\" existiert nicht").arg(root)},
        {"failing command before",
         {sources, dest, QStringLiteral("PRECOMMAND=false")},
         {},
         QStringLiteral("Daten"),
         2,
         QStringLiteral("Backup fehlgeschlagen"),
         QStringLiteral("Der Befehl vor dem Backup \"false\" ist mit dem Exit-Status 1 beendet worden.")},
        {"failing commands allowed, masks",
         {sources, dest, QStringLiteral("PRECOMMAND=false"), QStringLiteral("PRECOMMANDMUSTSUCCEED=0"),
          QStringLiteral("POSTCOMMAND=false"), QStringLiteral("EXCLUDE=*.txt|")},
         {},
         QStringLiteral("Daten"),
         1,
         QStringLiteral("Backup mit Warnungen oder Fehlern beendet"),
         QString()},
        {"unknown set",
         {sources, dest},
         {},
         QStringLiteral("Andere"),
         2,
         QString(),
         QStringLiteral("Der Backupsatz \"Andere\" existiert nicht.")},
    };
    for (const Case &c : cases) {
        // Each row starts from an empty destination and no log, so the archive and log checks
        // below see only this row's run.
        QDir(root + QStringLiteral("/Ziel")).removeRecursively();
        QDir().mkpath(root + QStringLiteral("/Ziel"));
        QFile::remove(root + QStringLiteral("/Backup_Daten.log"));
        // Rewritten for every row because a run that gets far enough stores LASTBACKUP in this
        // file, and the LASTBACKUP check must see only this row's run.
        WriteIni(ini, QStringLiteral("Daten"), c.SetLines, {QStringLiteral("LogDetail=1")});
        const TResult r =
            RunCli(QStringList{QStringLiteral("--ini"), ini} + c.Extra + QStringList{QStringLiteral("run"), c.Set});
        EXPECT_EQ(r.Exit, c.Exit) << c.What << "\n" << r.Out.toStdString() << r.Err.toStdString();
        // An empty expected text is contained in any string, so rows without an error text check
        // nothing here.
        EXPECT_TRUE(r.Err.contains(c.Err)) << c.What << ": " << r.Err.toStdString();
        const QStringList rows = r.Out.split(u'\n', Qt::SkipEmptyParts);
        // Only the unknown set has no last row: its run never starts, so nothing may reach stdout.
        if (c.LastRow.isEmpty()) {
            EXPECT_TRUE(rows.isEmpty()) << c.What;
            continue;
        }
        ASSERT_FALSE(rows.isEmpty()) << c.What;
        for (const QString &row : rows)
            EXPECT_TRUE(row.contains(QRegularExpression(QStringLiteral("^[0-9]{2}:[0-9]{2}:[0-9]{2} "))))
                << row.toStdString();
        // Every row begins with a time of nine characters, such as "09:15:02 ", so mid(9) keeps
        // the message: "09:15:02 Backup beendet" leaves "Backup beendet".
        EXPECT_EQ(rows.last().mid(9), c.LastRow) << c.What;
        const QByteArray settings = ReadFile(ini);
        // The settings file gains LASTBACKUP only when the run did not fail with exit 2; a run
        // with warnings still counts as a backup.
        EXPECT_EQ(settings.contains("LASTBACKUP="), c.Exit != 2) << c.What;
        // The first archive of the series is B0000.zip; a failed run leaves none.
        EXPECT_EQ(QFileInfo::exists(root + QStringLiteral("/Ziel/B0000.zip")), c.Exit != 2) << c.What;
        if (c.Exit != 2) {
            // The lines of a command before the backup come first: it runs before the sources are measured.
            const QByteArray log = ReadFile(root + QStringLiteral("/Backup_Daten.log"));
            const QByteArray header = "HQuarvo Backup 3.1.0.8\r\n";
            // Either the header opens the log, or the log opens with an earlier line starting with
            // "B" and the header begins a later line.
            EXPECT_TRUE(log.startsWith(header) ||
                        (log.startsWith("B") && log.contains(QByteArray(header).prepend('\n'))))
                << c.What;
            // The log carries the set's stored spelling, whatever was typed.
            EXPECT_EQ(QDir(root).entryList({QStringLiteral("Backup_*.log")}, QDir::Files),
                      QStringList(QStringLiteral("Backup_Daten.log")))
                << c.What;
        }
    }
}

// Whether a process is gone (or only waits to be reaped).
bool Gone(qint64 pid)
{
    // A pid with no /proc entry counts as gone; otherwise the state letter is read, and "Z" marks
    // a zombie that only waits for its parent.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The state letter follows the last ')' of the command name plus one space; searching from the
    // last ')' keeps a name that itself holds ')' from shifting the field.
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

// Cancels a run with SIGTERM while its command before the backup runs a script that keeps a
// background sleep alive, then checks that the sleep ended too and that no archive was left.
TEST(ConsoleRun, ASignalCancelsTheRunAndEndsItsCommand)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString ini = root + QStringLiteral("/Backup.ini");
    const QString started = root + QStringLiteral("/gestartet");
    WriteFile(root + QStringLiteral("/Quelle/Brief.txt"), "Grüße");
    QDir().mkpath(root + QStringLiteral("/Ziel"));
    // Starts a child that would hang for ten minutes and says which.
    WriteFile(root + QStringLiteral("/haengt.sh"),
              "#!/bin/sh\nsleep 600 &\necho $! > \"$1.tmp\"\nmv \"$1.tmp\" \"$1\"\nwait\n");
    // Owner read and execute only: the script must be executable for the command to start it.
    QFile::setPermissions(root + QStringLiteral("/haengt.sh"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Both the script path and the file the script writes are quoted, so a temporary path with
    // spaces stays one argument each.
    WriteIni(ini, QStringLiteral("Daten"),
             {QStringLiteral("SRCDIRS=%1/Quelle/|").arg(root), QStringLiteral("DESTDIR=%1/Ziel").arg(root),
              QStringLiteral("PRECOMMAND=\"%1/haengt.sh\" \"%2\"").arg(root, started)},
             {QStringLiteral("LogDetail=1")});

    QProcess cli;
    cli.start(QuarvoTest::CliPath(), {QStringLiteral("--ini"), ini, QStringLiteral("run"), QStringLiteral("Daten")});
    // Waits for the command to be under way, however long that takes; the bound only ends a broken test.
    for (int i = 0; i < 1200 && !QFileInfo::exists(started); ++i)
        cli.waitForFinished(50);
    ASSERT_TRUE(QFileInfo::exists(started));
    // The script renames its temporary file into place, so once the file exists it already holds
    // the whole process id.
    const qint64 sleeper = ReadFile(started).trimmed().toLongLong();
    ASSERT_GT(sleeper, 0);
    // terminate sends SIGTERM; the program must catch it and end by itself, which the NormalExit
    // check then shows.
    cli.terminate();
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    // The signal ends the child at once, but its end is seen a moment later; the bound only ends a broken test.
    for (int i = 0; i < 500 && !Gone(sleeper); ++i)
        QThread::msleep(20);
    EXPECT_TRUE(Gone(sleeper));
    // Names lists files and folders, so an empty list means the cancelled run left nothing at all
    // in the destination.
    EXPECT_EQ(EngineTest::Names(root + QStringLiteral("/Ziel")), QStringList());
    EXPECT_TRUE(ReadFile(root + QStringLiteral("/Backup_Daten.log")).contains("\" wurde abgebrochen."));
}

TEST(ConsoleRun, QuestionsTakeTheSafeAnswerUnlessAllowed)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString ini = root + QStringLiteral("/Backup.ini");
    WriteFile(root + QStringLiteral("/Quelle/Brief.txt"), "Brief");
    const QString archive = root + QStringLiteral("/Ziel/B0000.zip");
    WriteFile(archive, "alt");
    // Span=1 together with a B0000.zip already in the destination makes the run ask before
    // overwriting that file.
    WriteIni(ini, QStringLiteral("Daten"),
             {QStringLiteral("SRCDIRS=%1/Quelle/|").arg(root), QStringLiteral("DESTDIR=%1/Ziel").arg(root),
              QStringLiteral("Span=1")});

    // Without --yes the question takes the safe answer: the old archive keeps its content and
    // stderr reports that it exists.
    TResult r = RunCli({QStringLiteral("--ini"), ini, QStringLiteral("run"), QStringLiteral("Daten")});
    EXPECT_TRUE(r.Err.contains(QStringLiteral("existiert bereits"))) << r.Err.toStdString();
    EXPECT_EQ(ReadFile(archive), QByteArray("alt"));

    // --yes, given before the command, answers the question with yes, so the archive is replaced
    // and the run ends with 0.
    r = RunCli({QStringLiteral("--ini"), ini, QStringLiteral("--yes"), QStringLiteral("run"), QStringLiteral("Daten")});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_NE(ReadFile(archive), QByteArray("alt"));
}

} // namespace
