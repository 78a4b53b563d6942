/*
 * Tests how a backup run starts commands before and after itself. It checks how a command line is
 * split into a program and its arguments without a shell, and then, through a fixture that builds
 * a real set in a temporary folder, how pre- and post-commands change the outcome, the log, the
 * view rows and what the scripts see. The fixture's Bind writes the settings file, selects the set
 * "Daten" and creates a fresh TBackupRun wired to a fixed clock, to prompts that always give the
 * safe answer and to a view that records rows and can act mid-run. Bind must run before each
 * RunBackup, because it replaces Run. The scripts append what they saw to the file named by
 * Seen().
 */
#include "EngineTestFiles.h"
#include "engine/TBackupRun.h"
#include "engine/TRunCommands.h"
#include "engine/TRunView.h"
#include "platform/EQuarvoError.h"
#include "platform/TClock.h"
#include "platform/TUserPrompts.h"
#include "settings/TBackupFile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace EngineTest;

namespace {

// Runs of spaces separate words, and quotes group text; adjacent quoted pieces join, so "a''b"
// gives "ab" and an empty pair of quotes gives an empty word. Inside double quotes a backslash
// escapes only a quote or a backslash, so "\n" stays as written; inside single quotes a backslash
// is literal. Outside quotes a backslash escapes the next character, including a space. Quoted or
// escaped shell operators are plain text, and "~" is expanded only as a whole word or before "/".
TEST(RunCommands, CommandLinesAreSplitAsAShellWould)
{
    struct Case
    {
        const char *Line;
        std::vector<const char *> Words; // "HOME" stands for the home folder
    };
    const Case cases[] = {
        {"pg_dump  -f /tmp/x.sql", {"pg_dump", "-f", "/tmp/x.sql"}},
        {"'/opt/mein Programm' \"a b\" c", {"/opt/mein Programm", "a b", "c"}},
        {R"(echo "sagt \"hallo\" \\ \n" 'ein \ bleibt')", {"echo", R"(sagt "hallo" \ \n)", R"(ein \ bleibt)"}},
        {R"(mount /mnt/Sicherung\ Büro)", {"mount", "/mnt/Sicherung Büro"}},
        {"tar cf a''b \"\"", {"tar", "cf", "ab", ""}},
        {"x '|' \"a>b\" \\;", {"x", "|", "a>b", ";"}},
        {"~/bin/vorher.sh ~ a~b", {"HOME/bin/vorher.sh", "HOME", "a~b"}},
        {"   ", {}},
    };
    for (const Case &c : cases) {
        QStringList words;
        // The "HOME" placeholder is replaced by the real home folder, so the expected words fit
        // any machine.
        for (const char *word : c.Words)
            words.append(QString::fromUtf8(word).replace(QStringLiteral("HOME"), QDir::homePath()));
        EXPECT_EQ(TRunCommands::SplitCommand(QString::fromUtf8(c.Line)), words) << c.Line;
    }

    // Unclosed quotes and unquoted pipes, redirections, ";", "&&" and "$" must raise EQuarvoError
    // instead of being passed on as ordinary words.
    for (const char *bad : {"echo 'offen", "echo \"offen", "ls | wc", "dump > datei", "a; b", "a && b", "echo $HOME"}) {
        EXPECT_THROW(TRunCommands::SplitCommand(QString::fromUtf8(bad)), EQuarvoError) << bad;
    }
    // The loop above already proves this line throws; here only the wording is checked, which
    // names the command and the offending character.
    try {
        TRunCommands::SplitCommand(QStringLiteral("dump > datei"));
    } catch (const EQuarvoError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Der Befehl \"dump > datei\" enthält \">\". Befehle laufen ohne Shell, "
                                              "also ohne Umleitungen, Pipes und Variablen; für mehr rufen Sie bitte "
                                              "ein Skript auf."));
    }
}

class TFixedClock final : public TClock
{
public:
    TDateTime Now() const override { return DateTime::Encode(2009, 1, 5, 14, 30, 0); }
};

// Each prompt's text is kept and its SafeAnswer returned, so no dialog blocks a run and tests can
// check that a failure was shown to the user.
class TQuietPrompts final : public TUserPrompts
{
public:
    QStringList Texts;
    TPromptResult Show(const TPrompt &prompt) override
    {
        Texts.append(prompt.Text);
        return prompt.SafeAnswer;
    }
};

// Rows are stored as "kind|text", and the tests look for kind 10. The two hooks let a test act
// from inside the run, at ProcessMessages or when a file is compressed.
class TCommandView final : public TRunView
{
public:
    QStringList Rows;
    std::function<void()> OnProcessMessages;
    std::function<void()> OnCompressFile;
    void ClearMessages() override { Rows.clear(); }
    void AddMessage(int kind, const QString &text) override
    {
        Rows.append(QStringLiteral("%1|%2").arg(kind).arg(text));
    }
    void AddCompressFile(const QString &) override
    {
        if (OnCompressFile)
            OnCompressFile();
    }
    void ProcessMessages() override
    {
        if (OnProcessMessages)
            OnProcessMessages();
    }
};

// A run of the set "Daten" with real scripts before and after it.
class CommandsAroundARun : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    TFixedClock Clock;
    TQuietPrompts Prompts;
    TCommandView View;
    TBackupFile Record;
    std::unique_ptr<TBackupRun> Run;

    // Everything lives under the temporary folder: sources, destination, the settings file, the
    // log named after the set, the first archive B0000.zip and the file the scripts append to.
    QString Root() const { return Dir.path(); }
    QString Src() const { return Root() + QStringLiteral("/Quelle"); }
    QString Dest() const { return Root() + QStringLiteral("/Ziel"); }
    QString Ini() const { return Root() + QStringLiteral("/Einstellungen/Backup.ini"); }
    QString LogFile() const { return Root() + QStringLiteral("/Einstellungen/Backup_Daten.log"); }
    QString Archive() const { return Dest() + QStringLiteral("/B0000.zip"); }
    QString Seen() const { return Root() + QStringLiteral("/gesehen.txt"); }

    void SetUp() override
    {
        WriteFile(Src() + QStringLiteral("/Brief.txt"), "Grüße\n");
        QDir().mkpath(Dest());
        QDir().mkpath(Root() + QStringLiteral("/Einstellungen"));
        // Writes what it sees into the file named by its argument, then prints two lines and ends with its second.
        Script(QStringLiteral("merke.sh"), "printf '%s|%s|%s|%s\\n' \"$QUARVO_SET\" \"$QUARVO_RESULT\" "
                                           "\"$QUARVO_ARCHIVE\" \"$QUARVO_LOG\" >> \"$1\"\n"
                                           "echo \"Ausgabe von $0\"\necho 'auf Fehlerkanal' >&2\nexit \"${2:-0}\"\n");
        // Leaves a dump in the sources, as a database dump would.
        Script(QStringLiteral("dump.sh"), "echo 'SELECT 1;' > \"$1/dump.sql\"\n");
        // Says it has started, then hangs with a child of its own.
        Script(QStringLiteral("haengt.sh"), "touch \"$1\"\nsleep 600\necho nie\n");
    }

    // The owner-only read, write and execute permissions let the script be started directly
    // through its "#!/bin/sh" line.
    QString Script(const QString &name, const char *body)
    {
        const QString path = Root() + u'/' + name;
        WriteFile(path, QByteArray("#!/bin/sh\n") + body);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    // The script path and each argument are wrapped in double quotes, so SplitCommand keeps paths
    // with spaces as one word.
    QString Command(const QString &script, const QStringList &args = {}) const
    {
        QString line = u'"' + Root() + u'/' + script + u'"';
        for (const QString &arg : args)
            line += QStringLiteral(" \"") + arg + u'"';
        return line;
    }

    // The set reads from Src() with subdirectories and writes to Dest(); the tests pass SRCDIRS or
    // DESTDIR in extra to change these. A LogDetail of 2 is the level at which command output
    // reaches the log. Building a new TBackupRun each time keeps one run's outcome and error text
    // from carrying over into the next.
    void Bind(const QStringList &extra, int logDetail = 2)
    {
        QStringList lines{QStringLiteral("SRCDIRS=") + Src() + QStringLiteral("/|"),
                          QStringLiteral("DESTDIR=") + Dest(), QStringLiteral("SubDirs=1")};
        WriteIni(Ini(), QStringLiteral("Daten"), WithKeys(lines, extra),
                 {QStringLiteral("LogDetail=%1").arg(logDetail)});
        Record.SetFileName(Ini());
        Record.SelectSet(QStringLiteral("Daten"));
        Run = std::make_unique<TBackupRun>(View, Prompts);
        Run->SetClock(&Clock);
        Run->SetRecord(&Record);
        Run->NextBackupTime = nullptr;
        // A command's time-out is minutes in the set; here it is a fifth of a second, and only hanging commands
        // ever reach it.
        Run->Commands().TimeoutMs = [](int) { return 200; };
    }

    QString LogText() const { return QString::fromLatin1(ReadFile(LogFile())); }
    // The lines are split with empty parts skipped, giving one line per time merke.sh ran.
    QStringList SeenLines() const { return QString::fromUtf8(ReadFile(Seen())).split(u'\n', Qt::SkipEmptyParts); }
};

// "unzip -Z1" lists one entry name per line; sorting makes comparisons independent of the
// archive's order. The wait is capped at 60 seconds.
QStringList ArchiveEntries(const QString &archive)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
    unzip.waitForFinished(60000);
    QStringList entries = QString::fromUtf8(unzip.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    entries.sort();
    return entries;
}

// dump.sh writes dump.sql into the sources before they are collected, and EXCLUDE drops Brief.txt.
// Entry names are the source path without its leading slash, hence mid(1).
TEST_F(CommandsAroundARun, ThePreCommandRunsBeforeTheSourcesAreCollected)
{
    Bind({QStringLiteral("PRECOMMAND=") + Command(QStringLiteral("dump.sh"), {Src()}),
          QStringLiteral("EXCLUDE=*.txt|")});
    Run->RunBackup(false);
    EXPECT_EQ(Run->ErrorText(), QString());
    EXPECT_EQ(Run->Outcome(), TRunOutcome::Success);
    // The dump it leaves is in the archive; the masks still apply.
    const QStringList entries = ArchiveEntries(Archive());
    EXPECT_TRUE(entries.contains(Src().mid(1) + QStringLiteral("/dump.sql"))) << Text(entries);
    EXPECT_FALSE(entries.contains(Src().mid(1) + QStringLiteral("/Brief.txt"))) << Text(entries);
    EXPECT_TRUE(LogText().contains(QStringLiteral("Befehl vor dem Backup beendet, Exit-Status 0")));
}

// The cases are a script ending with status 3, a hanging script cut off after 200 ms and a program
// that does not exist. The hanging message still gives 30 minutes from the set, because only
// TimeoutMs was replaced. The missing program is checked by prefix only, since the reason for the
// failed start follows.
TEST_F(CommandsAroundARun, AFailingPreCommandFailsTheRunBeforeAnythingIsWritten)
{
    struct Case
    {
        QString Command;
        bool MustSucceed;
        QString Text;
    };
    const QString failing = Command(QStringLiteral("merke.sh"), {Seen(), QStringLiteral("3")});
    const QString hanging = Command(QStringLiteral("haengt.sh"), {Root() + QStringLiteral("/gestartet")});
    const QString missing = Root() + QStringLiteral("/gibtsnicht");
    const Case cases[] = {
        {failing, true,
         QStringLiteral("Der Befehl vor dem Backup \"") + failing +
             QStringLiteral("\" ist mit dem Exit-Status 3 beendet worden.")},
        {hanging, true,
         QStringLiteral("Der Befehl vor dem Backup \"") + hanging +
             QStringLiteral("\" wurde nach 30 Minuten abgebrochen (Exit-Status unbekannt).")},
        {missing, true,
         QStringLiteral("Der Befehl vor dem Backup \"") + missing +
             QStringLiteral("\" konnte nicht gestartet werden: ")},
        {failing, false,
         QStringLiteral("Der Befehl vor dem Backup \"") + failing +
             QStringLiteral("\" ist mit dem Exit-Status 3 beendet worden.")},
    };
    for (const Case &c : cases) {
        // The archive is removed first, so in the non-mandatory case its existence proves this run
        // wrote it.
        QFile::remove(Archive());
        Bind({QStringLiteral("PRECOMMAND=") + c.Command,
              QStringLiteral("PRECOMMANDMUSTSUCCEED=%1").arg(c.MustSucceed ? 1 : 0)});
        Run->RunBackup(false);
        SCOPED_TRACE(c.Text.toStdString());
        // With MustSucceed set, the run must fail before anything reaches the destination, record
        // no last backup and show the error to the user. Without it, the run goes on with
        // warnings, writes the archive and shows the message as a row of kind 10.
        if (c.MustSucceed) {
            EXPECT_TRUE(Run->ErrorText().startsWith(c.Text)) << Run->ErrorText().toStdString();
            EXPECT_EQ(Run->Outcome(), TRunOutcome::Failed);
            EXPECT_EQ(Names(Dest()), QStringList());
            EXPECT_THROW(Record.LastBackup(), EQuarvoError);
            EXPECT_TRUE(Prompts.Texts.contains(Run->ErrorText()));
        } else {
            EXPECT_EQ(Run->ErrorText(), QString());
            EXPECT_EQ(Run->Outcome(), TRunOutcome::Warnings);
            EXPECT_TRUE(QFileInfo::exists(Archive()));
            EXPECT_TRUE(View.Rows.contains(QStringLiteral("10|") + c.Text)) << Text(View.Rows);
        }
        // Why is in the log either way.
        EXPECT_TRUE(LogText().contains(c.Text)) << LogText().toStdString();
    }
}

// Each run appends a line of set, result, archive and log. The results are 0 for a clean run, then
// 1 for a run with a missing source, whose archive is B0001.zip because B0000.zip exists. Next
// comes 2 for a missing destination, found before the log starts, and 3 for a run cancelled from
// AddCompressFile. Last, a failing pre-command writes a line with no result or archive, followed
// by the post-command's line with result 2.
TEST_F(CommandsAroundARun, ThePostCommandSeesHowTheRunEnded)
{
    const QString post = QStringLiteral("POSTCOMMAND=") + Command(QStringLiteral("merke.sh"), {Seen()});
    const QString log = LogFile();

    Bind({post});
    Run->RunBackup(false);
    Bind({post, QStringLiteral("SRCDIRS=") + Src() + QStringLiteral("/|") + Root() + QStringLiteral("/fehlt|")});
    Run->RunBackup(false);
    Bind({post, QStringLiteral("DESTDIR=") + Root() + QStringLiteral("/kein Ziel")});
    Run->RunBackup(false);
    Bind({post});
    // The cancel is requested while a file is being compressed, so the run is stopped partway
    // through writing its archive.
    View.OnCompressFile = [this] { Run->ActionCancelBackupExecute(); };
    Run->RunBackup(false);
    EXPECT_EQ(Run->Outcome(), TRunOutcome::Cancelled);
    View.OnCompressFile = nullptr;

    // A failure after the pre-command, with the log started: the log is named.
    Bind({post, QStringLiteral("PRECOMMAND=") + Command(QStringLiteral("merke.sh"), {Seen(), QStringLiteral("1")})});
    Run->RunBackup(false);

    EXPECT_EQ(SeenLines(), (QStringList{
                               QStringLiteral("Daten|0|") + Archive() + u'|' + log,
                               QStringLiteral("Daten|1|") + Dest() + QStringLiteral("/B0001.zip|") + log,
                               // the destination is checked before the log starts: no archive, no log
                               QStringLiteral("Daten|2||"),
                               // the cancelled archive was not put in place
                               QStringLiteral("Daten|3||") + log,
                               QStringLiteral("Daten|||") + log, // the pre-command sees the set and the log only
                               QStringLiteral("Daten|2||") + log,
                           }))
        << Text(SeenLines());
}

TEST_F(CommandsAroundARun, ThePreCommandSeesTheSetAndTheLog)
{
    Bind({QStringLiteral("PRECOMMAND=") + Command(QStringLiteral("merke.sh"), {Seen()})});
    Run->RunBackup(false);
    // The pre-command runs before any result or archive exists, so only the set and the log are
    // filled in.
    EXPECT_EQ(SeenLines(), QStringList{QStringLiteral("Daten|||") + LogFile()});
}

// A post-command ending with status 4 only logs a warning: the outcome stays Success, there is no
// error text and no row saying the run ended with warnings. Both standard output and the error
// channel reach the log only at LogDetail 2.
TEST_F(CommandsAroundARun, OutputGoesIntoTheLogWithDetailsAndAFailingPostCommandOnlyWarns)
{
    const QStringList keys{QStringLiteral("POSTCOMMAND=") +
                           Command(QStringLiteral("merke.sh"), {Seen(), QStringLiteral("4")})};
    for (int level : {1, 2}) {
        Bind(keys, level);
        Run->RunBackup(false);
        SCOPED_TRACE(level);
        EXPECT_EQ(Run->Outcome(), TRunOutcome::Success);
        EXPECT_EQ(Run->ErrorText(), QString());
        const QString text = LogText();
        EXPECT_EQ(text.contains(QStringLiteral("Ausgabe von ")), level >= 2);
        EXPECT_EQ(text.contains(QStringLiteral("auf Fehlerkanal")), level >= 2);
        EXPECT_TRUE(text.contains(QStringLiteral("Warnung: Der Befehl nach dem Backup \"") + keys.first().mid(12) +
                                  QStringLiteral("\" ist mit dem Exit-Status 4 beendet worden.")))
            << text.toStdString();
        EXPECT_FALSE(View.Rows.contains(QStringLiteral("10|Backup mit Warnungen oder Fehlern beendet")));
    }

    // Output beyond the limit is cut off with a note.
    Script(QStringLiteral("viel.sh"),
           "i=0\nwhile [ $i -lt 5000 ]; do echo \"Zeile $i mit etwas Text\"; i=$((i+1)); done\n");
    Bind({QStringLiteral("PRECOMMAND=") + Command(QStringLiteral("viel.sh"))});
    // This is set after Bind, because Bind replaces Run. The 5000 lines far exceed 1000 bytes, so
    // early lines are logged, late ones are not, and a note marks the cut.
    Run->Commands().MaxOutputBytes = 1000;
    Run->RunBackup(false);
    const QString text = LogText();
    EXPECT_TRUE(text.contains(QStringLiteral("Zeile 1 mit etwas Text")));
    EXPECT_FALSE(text.contains(QStringLiteral("Zeile 4999 mit")));
    EXPECT_TRUE(text.contains(QStringLiteral("(weitere Ausgabe nicht protokolliert)")));
}

TEST_F(CommandsAroundARun, CancellingTheRunEndsAHangingPreCommand)
{
    const QString started = Root() + QStringLiteral("/gestartet");
    Bind({QStringLiteral("PRECOMMAND=") + Command(QStringLiteral("haengt.sh"), {started}),
          QStringLiteral("POSTCOMMAND=") + Command(QStringLiteral("merke.sh"), {Seen()})});
    // An hour-long time-out means only the cancel can end haengt.sh. The cancel is requested once
    // the script has touched its marker, which needs the run to keep processing messages while it
    // waits for the command.
    Run->Commands().TimeoutMs = [](int) { return qint64(3600) * 1000; };
    bool asked = false;
    View.OnProcessMessages = [&] {
        if (!asked && QFileInfo::exists(started)) {
            asked = true;
            Run->ActionCancelBackupExecute();
        }
    };
    Run->RunBackup(false);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(Run->Cancelled());
    EXPECT_EQ(Run->ErrorText(), QString());
    EXPECT_EQ(Names(Dest()), QStringList());
    // Even after a cancel, the post-command runs and reports result 3 with no archive, and nothing
    // is written to the destination.
    EXPECT_EQ(SeenLines(), QStringList{QStringLiteral("Daten|3||") + LogFile()});
    EXPECT_TRUE(LogText().contains(QStringLiteral("\" wurde abgebrochen.")));
}

} // namespace
