#include "EngineTestFiles.h"
#include "engine/TBackupNaming.h"
#include "platform/EQuarvoError.h"
#include "settings/TBackupFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace EngineTest;

namespace {

class BackupNaming : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    TBackupFile Record;

    QString Dest() const { return Dir.path() + QStringLiteral("/Ziel"); }
    QString Path(const QString &name) const { return Dest() + u'/' + name; }

    void Bind(int maxCount, const QString &baseName = QStringLiteral("B"), const QString &dest = QString())
    {
        QDir().mkpath(Dest());
        WriteIni(Dir.path() + QStringLiteral("/Backup.ini"), QStringLiteral("S"),
                 {QStringLiteral("DESTDIR=") + (dest.isEmpty() ? Dest() : dest),
                  QStringLiteral("MAXCOUNT=%1").arg(maxCount), QStringLiteral("BackupFilename=") + baseName});
        Record.SetFileName(Dir.path() + QStringLiteral("/Backup.ini"));
    }
    // Creates archives whose content is their original number, so moves can be followed.
    void Series(std::initializer_list<int> numbers)
    {
        for (const int n : numbers)
            WriteFile(Path(QStringLiteral("B%1.zip").arg(n, 4, 10, QLatin1Char('0'))), QByteArray::number(n));
    }
    // "file=content" for every file of the destination.
    QStringList Contents() const
    {
        QStringList result;
        for (const QString &name : Names(Dest()))
            result.append(name + u'=' + QString::fromLatin1(ReadFile(Path(name))));
        return result;
    }
};

TEST_F(BackupNaming, NamesOfTheSeries)
{
    Bind(10, QStringLiteral("Daten"), Dest() + u'/');
    const TBackupNaming naming(Record);
    EXPECT_EQ(naming.BackupName(7), Dest() + QStringLiteral("/Daten0007.zip"));
    EXPECT_EQ(naming.BackupName(9999), Dest() + QStringLiteral("/Daten9999.zip"));
    EXPECT_EQ(naming.SpanName(), QStringLiteral("Daten0000.zip"));
    for (const int bad : {-1, 10000}) {
        try {
            (void)naming.BackupName(bad);
            ADD_FAILURE();
        } catch (const EQuarvoError &e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Laufende Nummer \"%1\" des Dateinamens ist nicht im gültigen Bereich (0-9999)")
                          .arg(bad));
        }
    }
    Bind(10, QString());
    EXPECT_EQ(TBackupNaming(Record).SpanName(), QStringLiteral("B0000.zip"));
}

TEST_F(BackupNaming, NewBackupsFillGapsThenRotateOutTheOldest)
{
    struct Case
    {
        int MaxCount;
        std::initializer_list<int> Before;
        QString Returned;
        QStringList After;
    };
    const Case cases[] = {
        {3, {}, QStringLiteral("B0000.zip"), {}},
        {3, {0}, QStringLiteral("B0001.zip"), {QStringLiteral("B0000.zip=0")}},
        {3, {1}, QStringLiteral("B0000.zip"), {QStringLiteral("B0001.zip=1")}},
        {3, {0, 1, 2}, QStringLiteral("B0002.zip"), {QStringLiteral("B0000.zip=1"), QStringLiteral("B0001.zip=2")}},
        {1, {0}, QStringLiteral("B0000.zip"), {}},
        // Lowered from 5 to 2: only 0 and 1 rotate, the rest is never touched again.
        {2,
         {0, 1, 2, 3},
         QStringLiteral("B0001.zip"),
         {QStringLiteral("B0000.zip=1"), QStringLiteral("B0002.zip=2"), QStringLiteral("B0003.zip=3")}},
    };
    for (const Case &c : cases) {
        QDir(Dest()).removeRecursively();
        Bind(c.MaxCount);
        Series(c.Before);
        EXPECT_EQ(TBackupNaming(Record).NextBackupName(), c.Returned);
        EXPECT_EQ(Contents(), c.After) << c.Returned.toStdString();
    }
}

TEST_F(BackupNaming, UpdateRotatesTheOldestToTheNewestAndRepairsAnInterruptedRotation)
{
    struct Case
    {
        const char *What;
        int MaxCount;
        std::initializer_list<int> Before;
        std::initializer_list<int> Parked; // content of B9999.zip, if any
        QStringList After;
    };
    const QStringList rotated{QStringLiteral("B0000.zip=1"), QStringLiteral("B0001.zip=2"),
                              QStringLiteral("B0002.zip=0")};
    const Case cases[] = {
        {"free slot", 3, {0}, {}, {QStringLiteral("B0000.zip=0")}},
        {"full", 3, {0, 1, 2}, {}, rotated},
        {"one", 1, {0}, {}, {QStringLiteral("B0000.zip=0")}},
        // Killed after parking the oldest, in the middle of moving down, and before the last rename.
        {"parked", 3, {1, 2}, {0}, rotated},
        {"half moved", 3, {0, 2}, {0}, rotated},
        {"all moved", 3, {0, 1}, {0}, rotated},
    };
    for (const Case &c : cases) {
        QDir(Dest()).removeRecursively();
        Bind(c.MaxCount);
        // "half moved": 1 has already become 0, so the file named 0 holds the former 1.
        if (std::string(c.What) == "half moved") {
            WriteFile(Path(QStringLiteral("B0000.zip")), "1");
            WriteFile(Path(QStringLiteral("B0002.zip")), "2");
        } else if (std::string(c.What) == "all moved") {
            WriteFile(Path(QStringLiteral("B0000.zip")), "1");
            WriteFile(Path(QStringLiteral("B0001.zip")), "2");
        } else {
            Series(c.Before);
        }
        for (const int n : c.Parked)
            WriteFile(Path(QStringLiteral("B9999.zip")), QByteArray::number(n));
        const QString expected =
            std::string(c.What) == "free slot" ? QStringLiteral("B0001.zip") : c.After.last().left(9);
        EXPECT_EQ(TBackupNaming(Record).NextUpdateName(), expected) << c.What;
        EXPECT_EQ(Contents(), c.After) << c.What;
    }
}

TEST_F(BackupNaming, ANameStillTakenAfterTheRotationIsAnError)
{
    Bind(2);
    Series({1});
    // The oldest cannot be deleted (a folder with content in its place).
    WriteFile(Path(QStringLiteral("B0000.zip/inhalt")), "x");
    try {
        (void)TBackupNaming(Record).NextBackupName();
        ADD_FAILURE();
    } catch (const EQuarvoError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("B0000.zip"))) << e.Message().toStdString();
    }
    EXPECT_EQ(Contents(), (QStringList{QStringLiteral("B0000.zip=<fehlt>"), QStringLiteral("B0001.zip=1")}));
}

} // namespace
