/*
 * Each instance owns a QTemporaryDir holding the folders Quelle, Ziel and tmp, and writes a set
 * named Daten into Backup.ini there through TBackupFile. Edit reopens that same file and set, so a
 * test can change the settings between runs. Cli starts the console program with --ini pointing at
 * this file, so Backup and the restore commands only touch the temporary tree. WriteSource and
 * SetTime give source files fixed times, and FilesBelow lists what a folder ends up holding.
 */
#pragma once

// A backup set in a temporary folder for the restore commands: sources, destination, settings file, and the console
// program run on it as a user would.

#include "settings/TBackupFile.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <utime.h>

namespace QuarvoTest {

struct TCliResult
{
    // Stays -1 when the program did not finish in time or did not exit normally, so neither case
    // can pass for exit code 0.
    int Status = -1;
    QString Out;
    QString Err;
};

class RestoreTestSet
{
public:
    RestoreTestSet()
    {
        QDir().mkpath(Path(QStringLiteral("Quelle")));
        QDir().mkpath(Path(QStringLiteral("Ziel")));
        QDir().mkpath(Path(QStringLiteral("tmp")));
        TBackupFile record;
        record.SetFileName(Ini());
        record.SelectSet(QStringLiteral("Daten"));
        record.SetSourceList({Path(QStringLiteral("Quelle")) + QLatin1Char('/')});
        record.SetDestDir(Path(QStringLiteral("Ziel")));
        record.SetMaxCount(10);
        record.SetTempDir(Path(QStringLiteral("tmp")));
    }

    // Every path resolves inside the temporary folder, which QTemporaryDir removes when the set is
    // destroyed.
    QString Path(const QString &relative) const { return FDir.filePath(relative); }
    QString Ini() const { return Path(QStringLiteral("Backup.ini")); }
    QString Source(const QString &name) const { return Path(QStringLiteral("Quelle/") + name); }
    QString Archive(const QString &name) const { return Path(QStringLiteral("Ziel/") + name); }

    // Changes the set in its settings file.
    template <typename Change> void Edit(Change change) const
    {
        TBackupFile record;
        record.SetFileName(Ini());
        record.SelectSet(QStringLiteral("Daten"));
        change(record);
    }

    // Writes a source file with a chosen time (local, even seconds, as an archive keeps it).
    void WriteSource(const QString &name, const QByteArray &content, const QDateTime &time) const
    {
        WriteBytes(Source(name), content);
        SetTime(Source(name), time);
    }

    static void SetTime(const QString &path, const QDateTime &time)
    {
        // Access and modification time both get the same whole seconds; toSecsSinceEpoch drops any
        // milliseconds.
        const struct utimbuf stamp
        {
            time.toSecsSinceEpoch(), time.toSecsSinceEpoch()
        };
        // A failing ASSERT only returns from SetTime, so WriteSource and the test go on after the
        // failure is recorded.
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &stamp), 0);
    }

    TCliResult Cli(const QStringList &arguments) const
    {
        QProcess cli;
        cli.start(CliPath(), QStringList{QStringLiteral("--ini"), Ini()} + arguments);
        // Closing stdin lets a program that reads input see end of file instead of blocking until
        // the timeout.
        cli.closeWriteChannel();
        TCliResult result;
        // On a timeout after 120 seconds the default result comes back, with Status -1 and empty
        // Out and Err.
        if (!cli.waitForFinished(120000))
            return result;
        result.Status = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
        result.Out = QString::fromUtf8(cli.readAllStandardOutput());
        result.Err = QString::fromUtf8(cli.readAllStandardError());
        return result;
    }

    void Backup() const
    {
        const TCliResult run = Cli({QStringLiteral("run"), QStringLiteral("Daten")});
        // On failure both output streams are printed, to show why the backup run failed.
        ASSERT_EQ(run.Status, 0) << run.Out.toStdString() << run.Err.toStdString();
    }

    // Files below a folder (relative paths), hidden ones too.
    static QStringList FilesBelow(const QString &folder)
    {
        QStringList files;
        QDir dir(folder);
        for (const QFileInfo &info :
             dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            // Symlinked folders are listed as entries and not followed, so a link loop cannot
            // recurse forever.
            if (info.isDir() && !info.isSymLink()) {
                for (const QString &inner : FilesBelow(info.filePath()))
                    files.append(info.fileName() + u'/' + inner);
            } else {
                files.append(info.fileName());
            }
        }
        // Sorting at each level makes the result independent of the order the file system returns
        // entries in.
        files.sort();
        return files;
    }

private:
    QTemporaryDir FDir;
};

// No time spec is given, so the value is local time; LocalTime(5, 14) is 5 March 2026 at 14:00 in
// the pinned zone.
inline QDateTime LocalTime(int day, int hour)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0, 0));
}

} // namespace QuarvoTest
