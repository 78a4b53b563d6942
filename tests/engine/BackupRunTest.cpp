/*
 * Runs whole backups through TBackupRun on real folders in a temporary directory and checks
 * archives, log lines, status rows, balloons, prompts and the outcome stored with the set. Bind
 * writes the settings file, binds Record to it and builds a fresh TBackupRun wired to the fixed
 * clock, the recording prompts and view, and a fixed next backup time. Archives are checked with
 * the external unzip and 7z programs. TRecordingView's hooks let a test act in the middle of a
 * run, to cancel it, change a file or damage the archive.
 */
#include "EngineTestFiles.h"
#include "engine/TBackupLog.h"
#include "engine/TBackupRun.h"
#include "engine/TRemoteCopy.h"
#include "engine/TRunView.h"
#include "platform/EQuarvoError.h"
#include "platform/TClock.h"
#include "platform/TUserPrompts.h"
#include "settings/TBackupFile.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

using namespace EngineTest;

namespace {

class TFixedClock final : public TClock
{
public:
    // Tests advance it by whole days: after += 1 the stored run time reads 06.01.2009.
    TDateTime Value = DateTime::Encode(2009, 1, 5, 14, 30, 0);
    TDateTime Now() const override { return Value; }
};

class TRecordedPrompts final : public TUserPrompts
{
public:
    QStringList Texts;
    TPromptResult Show(const TPrompt &prompt) override
    {
        Texts.append(prompt.Text);
        // Taking the safe answer lets every prompt end at once, without blocking, while its text
        // is kept for the checks.
        return prompt.SafeAnswer;
    }
};

// Records what the run shows: status rows as "kind|text", balloons as "kind|timeout|title|text", and a few calls.
class TRecordingView final : public TRunView
{
public:
    // ClearMessages empties Rows, Compressed and Tested, so these hold only the latest run;
    // Balloons and Calls grow across runs unless a test clears them.
    QStringList Rows, Balloons, Calls, Compressed, Tested;
    QString TrayTip;
    bool AutoBackupOn = false;
    std::function<void(const QString &path)> OnCompressFile;
    std::function<void(const QString &row)> OnRow;

    void ClearMessages() override
    {
        Rows.clear();
        Compressed.clear();
        Tested.clear();
    }
    void AddTestFile(const QString &path) override { Tested.append(path); }
    void AddMessage(int kind, const QString &text) override
    {
        Rows.append(QStringLiteral("%1|%2").arg(kind).arg(text));
        if (OnRow)
            OnRow(Rows.last());
    }
    void AddCompressFile(const QString &path) override
    {
        Compressed.append(path);
        if (OnCompressFile)
            OnCompressFile(path);
    }
    void SetButtonState(int state) override { Calls.append(QStringLiteral("button %1").arg(state)); }
    void ShowStatusWindow() override { Calls.append(QStringLiteral("show status")); }
    void HideStatusWindow() override { Calls.append(QStringLiteral("hide status")); }
    void ShowTrayBalloon(int kind, int timeoutMs, const QString &title, const QString &text) override
    {
        Balloons.append(QStringLiteral("%1|%2|%3|%4").arg(kind).arg(timeoutMs).arg(title, text));
    }
    void SetTrayTip(const QString &text, TTrayIcon) override { TrayTip = text; }
    bool AutoBackup() const override { return AutoBackupOn; }
    void SetAutoBackup(bool on) override
    {
        AutoBackupOn = on;
        Calls.append(QStringLiteral("auto backup %1").arg(on));
    }
};

// Runs an independent reader over an archive; true when it finds every entry sound.
bool ArchiveIsSound(const QString &archive, const QString &password = QString())
{
    QProcess unzip;
    QStringList args{QStringLiteral("-t"), QStringLiteral("-qq")};
    if (!password.isEmpty())
        args << QStringLiteral("-P") << password;
    unzip.start(QStringLiteral("unzip"), args << archive);
    unzip.waitForFinished(120000);
    QProcess sevenZip;
    sevenZip.start(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-p") + password, archive});
    sevenZip.waitForFinished(120000);
    // The archive counts as sound only if both readers exit with 0.
    return unzip.exitCode() == 0 && sevenZip.exitCode() == 0;
}

QStringList ArchiveEntries(const QString &archive)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
    unzip.waitForFinished(60000);
    // unzip -Z1 prints one entry name per line; sorting makes the comparison independent of
    // archive order.
    QStringList entries = QString::fromUtf8(unzip.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    entries.sort();
    return entries;
}

class BackupRun : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    TFixedClock Clock;
    TRecordedPrompts Prompts;
    TRecordingView View;
    TBackupFile Record;
    std::unique_ptr<TBackupRun> Run;

    QString Root() const { return Dir.path(); }
    QString Ini() const { return Root() + QStringLiteral("/Einstellungen/Backup.ini"); }
    QString Src() const { return Root() + QStringLiteral("/Quelle"); }
    QString Dest() const { return Root() + QStringLiteral("/Ziel"); }
    QString LogFile() const { return Root() + QStringLiteral("/Einstellungen/Backup_Daten.log"); }

    void SetUp() override
    {
        WriteFile(Src() + QStringLiteral("/Brief.txt"), "Grüße\n");
        WriteFile(Src() + QStringLiteral("/Übersicht/Zahlen.txt"), QByteArray(20000, '7'));
        WriteFile(Src() + QStringLiteral("/Übersicht/.versteckt"), "v");
        QDir().mkpath(Dest());
        QDir().mkpath(Root() + QStringLiteral("/Einstellungen"));
    }

    // Binds a hand-written settings file with the set "Daten" and these extra lines.
    void Bind(const QStringList &extra, int logDetail = 2)
    {
        // The trailing "|" ends the source list; extra lines with the same key, such as a second
        // SRCDIRS or DESTDIR, are what the tests use to change these defaults.
        QStringList lines{QStringLiteral("SRCDIRS=") + Src() + QStringLiteral("/|"),
                          QStringLiteral("DESTDIR=") + Dest(), QStringLiteral("SubDirs=1"),
                          QStringLiteral("MAXCOUNT=2")};
        // LogDetail is given in the second list, apart from the set's own lines.
        WriteIni(Ini(), QStringLiteral("Daten"), WithKeys(lines, extra),
                 {QStringLiteral("LogDetail=%1").arg(logDetail)});
        Record.SetFileName(Ini());
        Record.SelectSet(QStringLiteral("Daten"));
        // A new TBackupRun each time, so nothing of an earlier run's state survives a Bind; the
        // clock, prompts and view are kept.
        Run = std::make_unique<TBackupRun>(View, Prompts);
        Run->SetClock(&Clock);
        Run->SetRecord(&Record);
        // A fixed next time makes the log and the last status rows end with "nächstes Backup:
        // 06.01.2009 08:00:00".
        Run->NextBackupTime = [](const TCustomBackupFile &) { return DateTime::Encode(2009, 1, 6, 8, 0, 0); };
    }

    // LASTRUN, LASTRESULT, LASTRESULTTEXT and LASTARCHIVE of the set, as one text.
    QString Outcome() const
    {
        const QString set = QStringLiteral("Daten");
        const auto run = Record.LastRunOf(set);
        const auto result = Record.LastResultOf(set);
        // "-" marks a missing LASTRUN or LASTRESULT; the result is its number, which the tests
        // expect as 0 for success, 1 for warnings and 3 for a cancelled run.
        return QStringLiteral("%1|%2|%3|%4")
            .arg(run ? DateTime::FormatTimestamp(*run) : QStringLiteral("-"),
                 result ? QString::number(int(*result)) : QStringLiteral("-"), Record.LastResultTextOf(set),
                 Record.LastArchiveOf(set));
    }

    QStringList LogLines() const
    {
        // Lines keep their H or B prefix; the split is at CR LF only.
        return QString::fromLatin1(ReadFile(LogFile())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
};

TEST_F(BackupRun, SeriesLogStatusRowsAndBalloons)
{
    Bind({});
    Run->RunBackup(false);
    EXPECT_FALSE(Run->Failed()) << Run->ErrorText().toStdString();
    EXPECT_FALSE(Run->BackupWarnings());
    EXPECT_EQ(Run->Outcome(), TRunOutcome::Success);
    EXPECT_EQ(Prompts.Texts, QStringList());
    const QString first = Dest() + QStringLiteral("/B0000.zip");
    ASSERT_TRUE(ArchiveIsSound(first));
    const QString src = Src().mid(1);
    // The settings file is packed as well; entries lack the leading "/" of their paths.
    EXPECT_EQ(Text(ArchiveEntries(first)), Text(QStringList{Ini().mid(1), src + QStringLiteral("/Brief.txt"),
                                                            src + QStringLiteral("/Übersicht/.versteckt"),
                                                            src + QStringLiteral("/Übersicht/Zahlen.txt")}));
    EXPECT_EQ(DateTime::FormatTimestamp(Record.LastBackup()), QStringLiteral("05.01.2009 14:30:00"));
    // On success the result text is empty and LASTARCHIVE is the archive written.
    EXPECT_EQ(Outcome(), QStringLiteral("05.01.2009 14:30:00|0||") + first);
    EXPECT_EQ(Run->Report().Result(), TRunResult::Success);

    // The log, line by line; the free space and the order of files within a folder vary.
    QStringList log = LogLines();
    // Free space and system version change from machine to machine, so both are replaced before
    // comparing.
    log.replaceInStrings(QRegularExpression(QStringLiteral("\" [0-9.,]+ (GB|MB|KB) frei$")),
                         QStringLiteral("\" X frei"));
    log.replaceInStrings(QRegularExpression(QStringLiteral("^HWindows-Version: Linux \\(.*\\)$")),
                         QStringLiteral("HWindows-Version: L"));
    const QString ts = QStringLiteral("05.01.2009 14:30:00 ");
    const QStringList header{
        QStringLiteral("HQuarvo Backup 3.1.0.8"),
        QStringLiteral("H") + QString(67, u'*'),
        QStringLiteral("HSatz: \"Daten\""),
        QStringLiteral("HZielverzeichnis: \"%1\" X frei").arg(Dest()),
        QStringLiteral("Hkein Tempverzeichnis eingestellt"),
        QStringLiteral("HKompressionsrate: \"mittel\""),
        QStringLiteral("HZipDLL-Version: %1").arg(TBackup::DllVersion()),
        QStringLiteral("HWindows-Version: L"),
        QStringLiteral("HProtokolldetails: mit Details"),
        QStringLiteral("HQuellobjekte:"),
        QStringLiteral("H%1/ 0,02 MB, 2 Dateien").arg(Src()),
        QStringLiteral("H") + ts + QStringLiteral("Backup gestartet"),
        QStringLiteral("H"),
    };
    ASSERT_GE(log.size(), header.size() + 8 + 7);
    EXPECT_EQ(Text(log.mid(0, header.size())), Text(header));
    log = log.mid(header.size());
    // The four compress lines come first; their order within a folder varies, so they are sorted.
    QStringList compressed = log.mid(0, 4);
    compressed.sort();
    EXPECT_EQ(Text(compressed), Text(QStringList{QStringLiteral("B") + ts + QStringLiteral("Komprimiere ") + Ini(),
                                                 QStringLiteral("B") + ts + QStringLiteral("Komprimiere ") + Src() +
                                                     QStringLiteral("/Brief.txt"),
                                                 QStringLiteral("B") + ts + QStringLiteral("Komprimiere ") + Src() +
                                                     QStringLiteral("/Übersicht/.versteckt"),
                                                 QStringLiteral("B") + ts + QStringLiteral("Komprimiere ") + Src() +
                                                     QStringLiteral("/Übersicht/Zahlen.txt")}));
    EXPECT_EQ(Text(log.mid(4, 4)), Text(QStringList{QStringLiteral("H") + ts + QStringLiteral("Komprimieren beendet"),
                                                    QStringLiteral("H") + ts + QStringLiteral("Kopieren nach ") + first,
                                                    QStringLiteral("H") + ts + QStringLiteral("Kopieren beendet"),
                                                    QStringLiteral("H") + ts + QStringLiteral("Test der Zipdatei")}));
    // Four test lines, one per archive entry, each a detail line.
    for (const QString &line : log.mid(8, 4))
        EXPECT_TRUE(line.startsWith(QStringLiteral("B") + ts + QStringLiteral("Teste "))) << line.toStdString();
    // The status rows of the test show the same paths as those of the compression, with their leading "/".
    QStringList tested = View.Tested, compressedRows = View.Compressed;
    tested.sort();
    compressedRows.sort();
    EXPECT_EQ(Text(tested), Text(compressedRows));
    EXPECT_EQ(compressedRows.size(), 4);
    EXPECT_EQ(
        log.mid(12),
        (QStringList{
            QStringLiteral("H") + ts + QStringLiteral("Testen beendet"),
            QStringLiteral("H") + ts + QStringLiteral("Backup beendet"), QStringLiteral("H4 Dateien gesichert."),
            QStringLiteral("H%1 MB gelesen.").arg(QLocale().toString(double(Run->BytesRead()) / 1048576.0, 'f', 2)),
            QStringLiteral("Hnächstes Backup: 06.01.2009 08:00:00")}));

    // Status rows and tray
    EXPECT_EQ(View.Rows.mid(0, 2),
              (QStringList{QStringLiteral("1|Start Backup"), QStringLiteral("4|Sicherung nach ") + Dest()}));
    EXPECT_TRUE(View.Rows.contains(QStringLiteral("1|Test der Zipdatei")));
    EXPECT_EQ(
        View.Rows.mid(View.Rows.size() - 2),
        (QStringList{QStringLiteral("1|nächstes Backup: 06.01.2009 08:00:00"), QStringLiteral("2|Backup beendet")}));
    EXPECT_EQ(Text(View.Balloons), Text(QStringList{QStringLiteral("1|1000|Backup gestartet|Satz: Daten"),
                                                    QStringLiteral("1|1000|Backup beendet|Satz: Daten")}));
    EXPECT_EQ(View.TrayTip, QStringLiteral("Quarvo Backup"));
    // The button state goes to 0 at the start and back to 1 at the end.
    EXPECT_EQ(View.Calls,
              (QStringList{QStringLiteral("button 0"), QStringLiteral("show status"), QStringLiteral("button 1")}));

    // Second and third runs: the series grows to MAXCOUNT, then the oldest goes.
    Run->RunBackup(false);
    // The second run moved the first log to .bak.
    EXPECT_TRUE(QFileInfo::exists(LogFile().replace(QStringLiteral(".log"), QStringLiteral(".bak"))));
    // A set backed up before names its last backup between the asterisks and the set.
    EXPECT_EQ(
        Text(LogLines().mid(0, 4)),
        Text(QStringList{QStringLiteral("HQuarvo Backup 3.1.0.8"), QStringLiteral("H") + QString(67, u'*'),
                         QStringLiteral("Hletztes Backup: 05.01.2009 14:30:00"), QStringLiteral("HSatz: \"Daten\"")}));
    const QByteArray second = ReadFile(Dest() + QStringLiteral("/B0001.zip"));
    WriteFile(Src() + QStringLiteral("/Neu.txt"), "neu");
    // With MAXCOUNT=2 the third run drops the oldest: the old B0001 moves down to B0000 and the
    // new archive, with Neu.txt, takes B0001.
    Run->RunBackup(false);
    EXPECT_EQ(Text(Names(Dest())), Text(QStringList{QStringLiteral("B0000.zip"), QStringLiteral("B0001.zip")}));
    EXPECT_EQ(ReadFile(Dest() + QStringLiteral("/B0000.zip")), second);
    EXPECT_TRUE(ArchiveEntries(Dest() + QStringLiteral("/B0001.zip")).contains(src + QStringLiteral("/Neu.txt")));
}

TEST_F(BackupRun, WarningsAreReportedAndTheBackupIsStillWritten)
{
    const QString big = Src() + QStringLiteral("/Groß.bin");
    const QString growing = Src() + QStringLiteral("/Übersicht/Zahlen.txt");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 0x7FFFFFF0 is 2147483632 bytes, the size that TooBigText shows as "2".
        ASSERT_TRUE(file.resize(0x7FFFFFF0)); // sparse, exactly at the limit
    }
    const QString missing = Root() + QStringLiteral("/Fehlt");
    Bind({QStringLiteral("SRCDIRS=%1/|%2|").arg(Src(), missing)}, 1);
    // Shrink the big file before it is read (so nothing of 2 GiB is packed) and let the other grow while read.
    View.OnCompressFile = [&](const QString &path) {
        if (path == big)
            QFile::resize(big, 10);
        if (path == growing) {
            // Growing while read yields "file size changed while zipping", which shows twice in
            // both the log and the rows.
            QFile file(growing);
            if (file.open(QIODevice::Append))
                file.write("mehr");
        }
    };
    Run->RunBackup(false);
    EXPECT_FALSE(Run->Failed()) << Run->ErrorText().toStdString();
    EXPECT_TRUE(Run->BackupWarnings());
    EXPECT_EQ(Run->Outcome(), TRunOutcome::Warnings);
    EXPECT_TRUE(ArchiveIsSound(Dest() + QStringLiteral("/B0000.zip")));
    EXPECT_EQ(DateTime::FormatTimestamp(Record.LastBackup()), QStringLiteral("05.01.2009 14:30:00"));
    // The first warning of the run is kept with the result: the file at the limit, found while collecting.
    EXPECT_EQ(Outcome(),
              QStringLiteral("05.01.2009 14:30:00|1|Datei ist zu groß (2 GB): %1|%2/B0000.zip").arg(big, Dest()));

    const QString ts = QStringLiteral("05.01.2009 14:30:00 ");
    const QString tooBig = ts + QStringLiteral("Code: 1000 Datei ist zu groß (2 GB): ") + big;
    const QStringList log = LogLines();
    EXPECT_TRUE(
        log.contains(QStringLiteral("B") + ts + QStringLiteral("Quellobjekt \"%1\" existiert nicht").arg(missing)));
    const qsizetype at = log.indexOf(QStringLiteral("B") + tooBig);
    ASSERT_GE(at, 0) << Text(log);
    // The too-big error goes to the detail log and, right after, to the header as well, with code
    // 1000.
    EXPECT_EQ(log.value(at + 1), QStringLiteral("H") + tooBig);
    EXPECT_EQ(log.filter(QStringLiteral("file size changed while zipping")).filter(growing).size(), 2) << Text(log);

    EXPECT_TRUE(View.Rows.contains(QStringLiteral("10|Fehler: Datei ist zu groß (2 GB): ") + big)) << Text(View.Rows);
    EXPECT_EQ(View.Rows.filter(QStringLiteral("10|Fehler: "))
                  .filter(QStringLiteral("file size changed while zipping"))
                  .size(),
              2);
    EXPECT_EQ(View.Rows.last(), QStringLiteral("10|Backup mit Warnungen oder Fehlern beendet"));
    // Warnings give balloon kind 3 for 3000 ms; the CR separates the two lines of its text.
    EXPECT_EQ(View.Balloons.last(),
              QStringLiteral("3|3000|Fehler oder Warnungen beim Backup|Satz: Daten\rDetails finden Sie im Protokoll"));
}

TEST_F(BackupRun, LogContentsFollowTheDetailLevel)
{
    struct Case
    {
        int Level;
        bool Header, Detail, Trace;
    };
    // Levels 0, 1 and 3: header lines from level 1 on, compress details and the "Code: 0" trace
    // only at level 3.
    const Case cases[] = {{0, false, false, false}, {1, true, false, false}, {3, true, true, true}};
    for (const Case &c : cases) {
        Bind({QStringLiteral("SRCDIRS=%1/|%2/Fehlt|").arg(Src(), Root())}, c.Level);
        Run->RunBackup(false);
        const QStringList log = LogLines();
        const QStringList missingLines = log.filter(QStringLiteral("Quellobjekt \""));
        // The missing source is logged exactly once at every level; at level 0 it is the log's
        // only line.
        EXPECT_EQ(missingLines.size(), 1) << c.Level;
        EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^HSatz"))).size(), c.Header ? 1 : 0) << c.Level;
        EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^B[0-9.]+ [0-9:]+ Komprimiere "))).size(),
                  c.Detail ? 4 : 0);
        EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^B.* Code: 0 "))).isEmpty(), !c.Trace) << c.Level;
        EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^H.* Code: 0 "))).isEmpty(), !c.Trace) << c.Level;
        if (c.Level == 0) {
            EXPECT_EQ(Text(log), Text(missingLines));
        }
    }
}

TEST_F(BackupRun, ErrorsEndTheRunWithTheirMessage)
{
    struct Case
    {
        const char *What;
        QStringList Lines;
        bool Automatic;
        std::function<void()> Prepare;
        QString Message;
    };
    const QString missingDest = Root() + QStringLiteral("/KeinZiel");
    const Case cases[] = {
        {"missing destination",
         {QStringLiteral("DESTDIR=") + missingDest},
         false,
         [] {},
         QStringLiteral("Zielverzeichnis \"%1\" existiert nicht").arg(missingDest)},
        {"automatic",
         {QStringLiteral("DESTDIR=") + missingDest},
         true,
         [] {},
         QStringLiteral("Zielverzeichnis \"%1\" existiert nicht").arg(missingDest)},
        {"unwritable log",
         {},
         false,
         [this] {
             // Folders with content on both the .log and the .bak names, so the old log cannot be
             // moved aside and the log cannot be started.
             QDir().mkpath(LogFile() + QStringLiteral("/x"));
             QDir().mkpath(QString(LogFile()).replace(QStringLiteral(".log"), QStringLiteral(".bak/x")));
         },
         QStringLiteral("Backup_Daten.log")},
        {"ftp", {QStringLiteral("FTP=1")}, false, [] {}, QStringLiteral("FTP-Server")},
        {"name still taken",
         {QStringLiteral("MAXCOUNT=1")},
         false,
         [this] { WriteFile(Dest() + QStringLiteral("/B0000.zip/inhalt"), "x"); },
         QStringLiteral("B0000.zip")},
    };
    // Each case starts from empty destination and settings folders and clears the recorded prompts
    // and calls.
    for (const Case &c : cases) {
        QDir(Dest()).removeRecursively();
        QDir().mkpath(Dest());
        QDir(Root() + QStringLiteral("/Einstellungen")).removeRecursively();
        QDir().mkpath(Root() + QStringLiteral("/Einstellungen"));
        Prompts.Texts.clear();
        View.Calls.clear();
        View.AutoBackupOn = c.Automatic;
        Bind(c.Lines);
        c.Prepare();
        Run->RunBackup(c.Automatic);
        EXPECT_TRUE(Run->Failed()) << c.What;
        ASSERT_FALSE(Prompts.Texts.isEmpty()) << c.What;
        EXPECT_TRUE(Prompts.Texts.first().contains(c.Message)) << c.What << ": " << Prompts.Texts.first().toStdString();
        EXPECT_EQ(Run->Outcome(), TRunOutcome::Failed) << c.What;
        // The status window and the tray tell the same as the error box.
        EXPECT_EQ(View.Rows.last(), QStringLiteral("12|Backup fehlgeschlagen")) << c.What;
        EXPECT_FALSE(View.Rows.contains(QStringLiteral("2|Backup beendet"))) << c.What;
        EXPECT_EQ(View.Balloons.last(), QStringLiteral("3|3000|Backup fehlgeschlagen|Satz: Daten")) << c.What;
        // LastBackup throws because a failed run records none.
        EXPECT_THROW(Record.LastBackup(), EQuarvoError) << c.What;
        EXPECT_FALSE(QFileInfo::exists(Dest() + QStringLiteral("/B0001.zip"))) << c.What;
        // The failure is kept with the set, as one line without the archive of an earlier run.
        EXPECT_EQ(Record.LastResultOf(QStringLiteral("Daten")), TRunResult::Failed) << c.What;
        // The stored text is the run's error in the one-line form, with no secrets to hide.
        EXPECT_EQ(Record.LastResultTextOf(QStringLiteral("Daten")), TRunReport::OneLine(Run->ErrorText(), {}))
            << c.What;
        EXPECT_TRUE(Record.LastResultTextOf(QStringLiteral("Daten")).contains(c.Message)) << c.What;
        EXPECT_EQ(Record.LastArchiveOf(QStringLiteral("Daten")), QString()) << c.What;
        if (c.Automatic) {
            // An automatic run also turns automatic backups off, says so in a second prompt and
            // ends by hiding the status window; a manual run shows one prompt and sets the button
            // back.
            EXPECT_EQ(Prompts.Texts.value(1), QStringLiteral("Es wurde auf manuelles Backup umgestellt."));
            EXPECT_TRUE(View.Calls.contains(QStringLiteral("auto backup 0")));
            EXPECT_EQ(View.Calls.last(), QStringLiteral("hide status"));
        } else {
            EXPECT_EQ(Prompts.Texts.size(), 1) << c.What;
            EXPECT_EQ(View.Calls.last(), QStringLiteral("button 1"));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("/Einstellungen/Backup_Daten.log/x")) &&
                 QFileInfo(LogFile()).isFile());
}

TEST_F(BackupRun, AnArchiveThatCouldNotBeWrittenIsAFailedRun)
{
    // Data that does not compress, so the archive outgrows the limit below.
    QByteArray noise(256 * 1024, '\0');
    // A linear congruential generator fills 256 KiB with bytes that do not compress.
    quint32 state = 12345;
    for (char &c : noise) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    WriteFile(Src() + QStringLiteral("/gross.dat"), noise);
    Bind({}, 0);
    // A file-size limit plays the full destination; the small settings and log writes still fit.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    tight.rlim_cur = 8 * 1024;
    // 8 KiB on every file this process writes; restored right after the run so later checks can
    // write again.
    setrlimit(RLIMIT_FSIZE, &tight);
    Run->RunBackup(false);
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_TRUE(Run->Failed());
    EXPECT_EQ(Run->Outcome(), TRunOutcome::Failed);
    // The half-written archive is gone and no last backup is recorded.
    EXPECT_FALSE(QFileInfo::exists(Dest() + QStringLiteral("/B0000.zip")));
    EXPECT_THROW(Record.LastBackup(), EQuarvoError);
    ASSERT_FALSE(Prompts.Texts.isEmpty());
    EXPECT_TRUE(Prompts.Texts.first().contains(QStringLiteral("B0000.zip"))) << Prompts.Texts.first().toStdString();
}

TEST_F(BackupRun, CancelledUpdateKeepsTheOldArchiveAndTheSources)
{
    Bind({QStringLiteral("UseOldBackup=1"), QStringLiteral("MAXCOUNT=1")});
    Run->RunBackup(false);
    const QString archive = Dest() + QStringLiteral("/B0000.zip");
    const QByteArray before = ReadFile(archive);
    const TDateTime first = Clock.Value;

    Clock.Value += 1;
    WriteFile(Src() + QStringLiteral("/Neu.txt"), "neu");
    // Bind rewrites the whole settings file, so LASTBACKUP is given again to keep the first run as
    // the last backup.
    Bind({QStringLiteral("UseOldBackup=1"), QStringLiteral("MAXCOUNT=1"), QStringLiteral("MoveFiles=1"),
          QStringLiteral("LASTBACKUP=05.01.2009 14:30:00")});
    View.OnCompressFile = [this](const QString &) {
        // The nested call returns without starting; the cancel then hits the run at its first
        // compressed file.
        Run->RunBackup(false); // a second start from inside the run does nothing
        Run->ActionCancelBackupExecute();
    };
    Run->RunBackup(false);
    EXPECT_TRUE(Run->Cancelled());
    EXPECT_EQ(Run->Outcome(), TRunOutcome::Cancelled);
    // The old archive keeps its bytes and no source is deleted, although MoveFiles is on.
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_TRUE(QFileInfo::exists(Src() + QStringLiteral("/Neu.txt")));
    EXPECT_TRUE(QFileInfo::exists(Src() + QStringLiteral("/Übersicht/Zahlen.txt")));
    EXPECT_EQ(Record.LastBackup(), first);
    // The run time moved on to the new day, with result 3, its text and no archive; LastBackup
    // still holds the first run.
    EXPECT_EQ(Outcome(), QStringLiteral("06.01.2009 14:30:00|3|Backup wurde abgebrochen|"));
    EXPECT_TRUE(View.Rows.contains(QStringLiteral("9|Backup wird abgebrochen...")));
    EXPECT_TRUE(View.Balloons.contains(QStringLiteral("3|1000|Backup wird abgebrochen|Satz: Daten")));

    // Not cancelled: the archive is updated and tested, and only then are the sources deleted.
    View.OnCompressFile = nullptr;
    // With the hook removed the same settings run through: the archive gets Neu.txt, passes, and
    // only then are the sources deleted.
    Run->RunBackup(false);
    EXPECT_FALSE(Run->BackupWarnings());
    EXPECT_TRUE(ArchiveIsSound(archive));
    EXPECT_TRUE(ArchiveEntries(archive).contains(Src().mid(1) + QStringLiteral("/Neu.txt")));
    EXPECT_FALSE(QFileInfo::exists(Src() + QStringLiteral("/Neu.txt")));
    EXPECT_FALSE(QFileInfo::exists(Src() + QStringLiteral("/Übersicht/Zahlen.txt")));
    // The settings file is packed but is no source, so it is kept.
    EXPECT_TRUE(QFileInfo::exists(Ini()));
    EXPECT_EQ(Record.LastBackup(), Clock.Value);
    EXPECT_EQ(Outcome(), QStringLiteral("06.01.2009 14:30:00|0||") + archive);
}

TEST_F(BackupRun, TheStoredOutcomeNeverHoldsAPassword)
{
    const QString secret = QStringLiteral("Tresor-4711");
    // The destination's name is the password, so the error text carries it.
    const QString missingDest = Root() + QStringLiteral("/") + secret;
    Bind({QStringLiteral("DESTDIR=") + missingDest});
    Record.SetPassword(secret);
    Record.SetFTPPassword(QStringLiteral("x"));
    Run->RunBackup(false);
    EXPECT_TRUE(Run->ErrorText().contains(secret));
    // The stored text has the password replaced by ***, while ErrorText keeps it.
    EXPECT_EQ(Record.LastResultTextOf(QStringLiteral("Daten")),
              QStringLiteral("Zielverzeichnis \"%1/***\" existiert nicht").arg(Root()));
}

// Delete after backup with nothing new is a warning of the component: the set counts as backed up, automatic backups
// stay on, and the log shows no copy that never happened.
TEST_F(BackupRun, DeleteAfterBackupWithNothingNewEndsWithWarnings)
{
    QDir(Src()).removeRecursively();
    QDir().mkpath(Src());
    Bind({QStringLiteral("MoveFiles=1")});
    View.AutoBackupOn = true;
    // Automatic, with an empty source folder and MoveFiles on.
    Run->RunBackup(true);
    EXPECT_FALSE(Run->Failed()) << Run->ErrorText().toStdString();
    EXPECT_TRUE(Run->BackupWarnings());
    EXPECT_EQ(Prompts.Texts, QStringList());
    EXPECT_TRUE(View.AutoBackupOn);
    // Counts as backed up at the clock time, with no archive written and no prompt shown.
    EXPECT_EQ(Record.LastBackup(), Clock.Value);
    EXPECT_EQ(View.Rows.last(), QStringLiteral("10|Backup mit Warnungen oder Fehlern beendet"));
    const QStringList log = LogLines();
    EXPECT_FALSE(log.filter(QStringLiteral("Keine Dateien zum Komprimieren gefunden")).isEmpty()) << Text(log);
    EXPECT_TRUE(log.filter(QStringLiteral("Kopieren nach")).isEmpty()) << Text(log);
    EXPECT_TRUE(log.filter(QStringLiteral("konnte nicht geschrieben werden")).isEmpty()) << Text(log);
    EXPECT_EQ(Names(Dest()), QStringList());
}

// The sources are deleted only on the strength of a test that passed: an archive damaged as its test starts keeps
// every source, fails the run and does not count as the last backup.
TEST_F(BackupRun, DeleteAfterBackupKeepsTheSourcesWhenTheTestFails)
{
    Bind({QStringLiteral("MoveFiles=1"), QStringLiteral("Test=1")});
    const QString archive = Dest() + QStringLiteral("/B0000.zip");
    // "1|Test der Zipdatei" is the row shown as the test starts; 16 bytes a third of the way in
    // are inverted right then.
    View.OnRow = [&](const QString &row) {
        if (row != QStringLiteral("1|Test der Zipdatei"))
            return;
        QByteArray bytes = ReadFile(archive);
        for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 + 16; ++i)
            bytes[i] = char(~bytes[i]);
        WriteFile(archive, bytes);
    };
    Run->RunBackup(false);
    // The test failure fails the run; every source keeps its content.
    EXPECT_TRUE(Run->Failed());
    EXPECT_TRUE(Run->ErrorText().contains(QStringLiteral("hat den Test nicht bestanden")))
        << Run->ErrorText().toStdString();
    EXPECT_EQ(ReadFile(Src() + QStringLiteral("/Brief.txt")), QByteArray("Grüße\n"));
    EXPECT_EQ(ReadFile(Src() + QStringLiteral("/Übersicht/Zahlen.txt")), QByteArray(20000, '7'));
    EXPECT_TRUE(QFileInfo::exists(Src() + QStringLiteral("/Übersicht/.versteckt")));
    EXPECT_THROW(Record.LastBackup(), EQuarvoError);

    // Undamaged, the same set deletes them once the archive passed.
    View.OnRow = nullptr;
    // The damaged archive stays in the series as B0000.zip, so this run writes B0001.zip.
    Run->RunBackup(false);
    EXPECT_FALSE(Run->Failed()) << Run->ErrorText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(Src() + QStringLiteral("/Brief.txt")));
    EXPECT_TRUE(ArchiveIsSound(Dest() + QStringLiteral("/B0001.zip")));
}

// An update series whose oldest archive cannot be read goes on: the damaged file is kept beside the series as
// "<name>.defekt" and a complete new archive takes its place; the warning names the damaged file.
TEST_F(BackupRun, ADamagedOldestArchiveIsSetAsideAndTheSeriesGoesOn)
{
    Bind({QStringLiteral("UseOldBackup=1"), QStringLiteral("MAXCOUNT=2")});
    // Two runs fill the series B0000 and B0001 of MAXCOUNT=2.
    Run->RunBackup(false);
    Run->RunBackup(false);
    const QString oldest = Dest() + QStringLiteral("/B0000.zip");
    const QString newest = Dest() + QStringLiteral("/B0001.zip");
    // Truncated to its first 200 bytes, the oldest archive can no longer be read.
    const QByteArray damaged = ReadFile(oldest).left(200);
    WriteFile(oldest, damaged);
    const QByteArray second = ReadFile(newest);

    Clock.Value += 1;
    WriteFile(Src() + QStringLiteral("/Neu.txt"), "neu");
    Run->RunBackup(false);
    EXPECT_FALSE(Run->Failed()) << Run->ErrorText().toStdString();
    EXPECT_TRUE(Run->BackupWarnings());
    EXPECT_EQ(Record.LastBackup(), Clock.Value);
    EXPECT_EQ(ReadFile(oldest + QStringLiteral(".defekt")), damaged);
    // The damaged file is kept as .defekt, B0001 moved down to B0000, and B0001 is a complete new
    // archive with all five entries.
    EXPECT_EQ(ReadFile(oldest), second);
    ASSERT_TRUE(ArchiveIsSound(newest));
    const QString src = Src().mid(1);
    EXPECT_EQ(Text(ArchiveEntries(newest)),
              Text(QStringList{Ini().mid(1), src + QStringLiteral("/Brief.txt"), src + QStringLiteral("/Neu.txt"),
                               src + QStringLiteral("/Übersicht/.versteckt"),
                               src + QStringLiteral("/Übersicht/Zahlen.txt")}));
    const QString warning = QStringLiteral("Die älteste Sicherung \"%1\" ist beschädigt").arg(oldest);
    EXPECT_FALSE(View.Rows.filter(warning).isEmpty()) << Text(View.Rows);
    EXPECT_FALSE(LogLines().filter(warning).isEmpty());

    // The next run updates the next oldest as usual.
    Clock.Value += 1;
    // A fourth run updates the new oldest without warnings, and both archives pass.
    Run->RunBackup(false);
    EXPECT_FALSE(Run->Failed()) << Run->ErrorText().toStdString();
    EXPECT_FALSE(Run->BackupWarnings());
    EXPECT_TRUE(ArchiveIsSound(oldest));
    EXPECT_TRUE(ArchiveIsSound(newest));
    EXPECT_TRUE(ArchiveEntries(newest).contains(src + QStringLiteral("/Neu.txt")));
}

class TRecordingRemote final : public TRemoteCopy
{
public:
    QStringList Calls;
    QStringList Entries;
    void TestConnection(TCustomBackupFile &set, TRunView &) override { Calls.append(u"test " + set.CurrentSet()); }
    // Records the entries of the working file and removes it; the returned address becomes the
    // set's LASTARCHIVE.
    QString Upload(TCustomBackupFile &, TRunView &, const QString &workingFile) override
    {
        Calls.append(u"upload " + QFileInfo(workingFile).fileName());
        Entries = ArchiveEntries(workingFile);
        QFile::remove(workingFile);
        return QStringLiteral("ftp://127.0.0.1/B0001.zip");
    }
};

// Only the run's worker threads take the set's priority: the calling thread (a window's, in the program) keeps its
// own, so a low priority never outlives its run. (That a class chosen during a run reaches running threads is the
// priority's own test.)
TEST_F(BackupRun, PriorityReachesTheWorkersAndNeverTheCallingThread)
{
    // getpriority with PRIO_PROCESS and a thread id reads that thread's own nice value on Linux.
    const auto niceOf = [](pid_t thread) { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread)); };
    const int own = niceOf(::gettid());
    ASSERT_EQ(own, 0);
    struct Case
    {
        const char *What;
        QString Line;
        int Expected;
    };
    // PRIORITY=64 gives nice 19 and 32 gives 0; the middle case shows that workers started after a
    // low run are back at 0.
    const Case cases[] = {
        {"low", QStringLiteral("PRIORITY=64"), 19},
        {"normal after low", QStringLiteral("PRIORITY=32"), 0},
        {"low again", QStringLiteral("PRIORITY=64"), 19},
    };
    std::mutex lock;
    QList<int> seen;
    for (const Case &c : cases) {
        QDir(Dest()).removeRecursively();
        QDir().mkpath(Dest());
        Bind({c.Line});
        seen.clear();
        // Called on each worker as it joins; workers run at once, so the mutex guards the list.
        Run->Priority().OnJoined = [&] {
            const std::lock_guard guard(lock);
            seen << niceOf(::gettid());
        };
        Run->RunBackup(false);
        EXPECT_FALSE(Run->Failed()) << c.What << ": " << Run->ErrorText().toStdString();
        ASSERT_FALSE(seen.isEmpty()) << c.What;
        for (const int nice : seen)
            EXPECT_EQ(nice, c.Expected) << c.What;
        // The calling thread keeps its nice value after every run.
        EXPECT_EQ(niceOf(::gettid()), own) << c.What;
    }
    // After the runs no thread is left registered.
    EXPECT_TRUE(Run->Priority().Members().empty());
}

TEST_F(BackupRun, ServerSetsWriteAFreshWorkingFileAndHandItToTheRemoteCopy)
{
    const QString temp = Root() + QStringLiteral("/Temp");
    // A stale working file from an aborted run, which must not reach the upload.
    WriteFile(temp + QStringLiteral("/QBackup.tmp"), "Rest eines abgebrochenen Laufs");
    Bind({QStringLiteral("FTP=1"), QStringLiteral("DESTDIR=")});
    // Bind has already built the run and bound Record; this rewrite replaces the set with an FTP
    // set that backs up only Brief.txt, and puts TempDIR in the second list.
    WriteIni(Ini(), QStringLiteral("Daten"),
             {QStringLiteral("SRCDIRS=") + Src() + QStringLiteral("/Brief.txt|"), QStringLiteral("FTP=1"),
              QStringLiteral("FTPHost=127.0.0.1")},
             {QStringLiteral("TempDIR=") + temp, QStringLiteral("LogDetail=1")});
    TRecordingRemote remote;
    Run->SetRemoteCopy(&remote);
    Run->RunBackup(false);
    EXPECT_FALSE(Run->Failed()) << Run->ErrorText().toStdString();
    // The connection is tested before anything is uploaded; the working file is QBackup.tmp in the
    // temp folder.
    EXPECT_EQ(Text(remote.Calls), Text({QStringLiteral("test Daten"), QStringLiteral("upload QBackup.tmp")}));
    // Only the settings file and Brief.txt: the old content of the working file is gone.
    EXPECT_EQ(Text(remote.Entries), Text({Ini().mid(1), Src().mid(1) + QStringLiteral("/Brief.txt")}));
    const QStringList log = LogLines();
    EXPECT_TRUE(log.contains(QStringLiteral("HFTP-Host: \"127.0.0.1\""))) << Text(log);
    EXPECT_TRUE(log.contains(QStringLiteral("HWINSOCK:")));
    // Nothing is written to the local destination.
    EXPECT_EQ(Names(Dest()), QStringList());
    EXPECT_EQ(Record.LastArchiveOf(QStringLiteral("Daten")), QStringLiteral("ftp://127.0.0.1/B0001.zip"));
}

TEST(RunReport, OneLineOfTheFilesCodePage)
{
    const QString longText(300, u'x');
    const struct
    {
        QString Text;
        QStringList Secrets;
        QString Expected;
    } cases[] = {
        {QStringLiteral("Zeile eins\r\nZeile\tzwei  "), {}, QStringLiteral("Zeile eins Zeile zwei")},
        {QStringLiteral("Grüße € — \u4E2D"), {}, QStringLiteral("Grüße € — ?")},
        {longText, {}, QString(199, u'x') + u'…'},
        {QStringLiteral("530 user anna pass Geheimnis abgelehnt"),
         {QStringLiteral("Geheimnis")},
         QStringLiteral("530 user anna pass *** abgelehnt")},
        // A short secret only where it stands alone.
        {QStringLiteral("Kennwort ab: ab abgelehnt"),
         {QStringLiteral("ab"), QString()},
         QStringLiteral("Kennwort ***: *** abgelehnt")},
    };
    // An empty secret is ignored, and "ab" inside "abgelehnt" is left as it is.
    for (const auto &c : cases)
        EXPECT_EQ(TRunReport::OneLine(c.Text, c.Secrets), c.Expected) << c.Text.toStdString();
}
} // namespace
