#include "EngineTestFiles.h"
#include "engine/TBackupLog.h"
#include "engine/TBackupRun.h"
#include "engine/TRunView.h"
#include "platform/EQuarvoError.h"
#include "platform/TClock.h"
#include "platform/TUserPrompts.h"
#include "settings/TBackupFile.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace EngineTest;

namespace {

class TFixedClock final : public TClock
{
public:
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
        return prompt.SafeAnswer;
    }
};

// Records what the run shows: status rows as "kind|text", balloons as "kind|timeout|title|text", and a few calls.
class TRecordingView final : public TRunView
{
public:
    QStringList Rows, Balloons, Calls;
    QString TrayTip;
    bool AutoBackupOn = false;
    std::function<void(const QString &path)> OnCompressFile;

    void ClearMessages() override { Rows.clear(); }
    void AddMessage(int kind, const QString &text) override
    {
        Rows.append(QStringLiteral("%1|%2").arg(kind).arg(text));
    }
    void AddCompressFile(const QString &path) override
    {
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
    return unzip.exitCode() == 0 && sevenZip.exitCode() == 0;
}

QStringList ArchiveEntries(const QString &archive)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
    unzip.waitForFinished(60000);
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
        QStringList lines{QStringLiteral("SRCDIRS=") + Src() + QStringLiteral("/|"),
                          QStringLiteral("DESTDIR=") + Dest(), QStringLiteral("SubDirs=1"),
                          QStringLiteral("MAXCOUNT=2")};
        lines += extra;
        WriteIni(Ini(), QStringLiteral("Daten"), lines, {QStringLiteral("LogDetail=%1").arg(logDetail)});
        Record.SetFileName(Ini());
        Record.SelectSet(QStringLiteral("Daten"));
        Run = std::make_unique<TBackupRun>(View, Prompts);
        Run->SetClock(&Clock);
        Run->SetRecord(&Record);
        Run->NextBackupTime = [](const TCustomBackupFile &) { return DateTime::Encode(2009, 1, 6, 8, 0, 0); };
    }

    QStringList LogLines() const
    {
        return QString::fromLatin1(ReadFile(LogFile())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
};

TEST_F(BackupRun, SeriesLogStatusRowsAndBalloons)
{
    Bind({});
    Run->RunBackup(false);
    EXPECT_FALSE(Run->Failed()) << Run->ErrorText().toStdString();
    EXPECT_FALSE(Run->BackupWarnings());
    EXPECT_EQ(Prompts.Texts, QStringList());
    const QString first = Dest() + QStringLiteral("/B0000.zip");
    ASSERT_TRUE(ArchiveIsSound(first));
    const QString src = Src().mid(1);
    EXPECT_EQ(Text(ArchiveEntries(first)), Text(QStringList{Ini().mid(1), src + QStringLiteral("/Brief.txt"),
                                                            src + QStringLiteral("/Übersicht/.versteckt"),
                                                            src + QStringLiteral("/Übersicht/Zahlen.txt")}));
    EXPECT_EQ(DateTime::FormatTimestamp(Record.LastBackup()), QStringLiteral("05.01.2009 14:30:00"));

    // The log, line by line; the free space and the order of files within a folder vary.
    QStringList log = LogLines();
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
    for (const QString &line : log.mid(8, 4))
        EXPECT_TRUE(line.startsWith(QStringLiteral("B") + ts + QStringLiteral("Teste "))) << line.toStdString();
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
    EXPECT_EQ(View.Calls,
              (QStringList{QStringLiteral("button 0"), QStringLiteral("show status"), QStringLiteral("button 1")}));

    // Second and third runs: the series grows to MAXCOUNT, then the oldest goes.
    Run->RunBackup(false);
    EXPECT_TRUE(QFileInfo::exists(LogFile().replace(QStringLiteral(".log"), QStringLiteral(".bak"))));
    const QByteArray second = ReadFile(Dest() + QStringLiteral("/B0001.zip"));
    WriteFile(Src() + QStringLiteral("/Neu.txt"), "neu");
    Run->RunBackup(false);
    EXPECT_EQ(Text(Names(Dest())), Text(QStringList{QStringLiteral("B0000.zip"), QStringLiteral("B0001.zip")}));
    EXPECT_EQ(ReadFile(Dest() + QStringLiteral("/B0000.zip")), second);
    EXPECT_TRUE(ArchiveEntries(Dest() + QStringLiteral("/B0001.zip")).contains(src + QStringLiteral("/Neu.txt")));
}

} // namespace
