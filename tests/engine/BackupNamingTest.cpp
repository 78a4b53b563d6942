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

// Files given as "name=content"; a rotation is followed by the contents moving between the names.
TEST_F(BackupNaming, UpdateParksTheOldestAndRepairsAnInterruptedRotation)
{
    struct Case
    {
        const char *What;
        int MaxCount;
        QStringList Before;
        QString Returned;
        QStringList After;
    };
    const auto f = [](const char *text) { return QString::fromLatin1(text); };
    // The oldest waits parked under number 9999 until its updated copy is in place.
    const QStringList rotated{f("B0000.zip=1"), f("B0001.zip=2"), f("B9999.zip=0")};
    const Case cases[] = {
        {"free slot", 3, {f("B0000.zip=0")}, f("B0001.zip"), {f("B0000.zip=0")}},
        {"full", 3, {f("B0000.zip=0"), f("B0001.zip=1"), f("B0002.zip=2")}, f("B0002.zip"), rotated},
        {"one", 1, {f("B0000.zip=0")}, f("B0000.zip"), {f("B9999.zip=0")}},
        // Killed after parking the oldest, in the middle of moving down, after the last move: the rotation is
        // undone and done again.
        {"parked", 3, {f("B0001.zip=1"), f("B0002.zip=2"), f("B9999.zip=0")}, f("B0002.zip"), rotated},
        {"half moved", 3, {f("B0000.zip=1"), f("B0002.zip=2"), f("B9999.zip=0")}, f("B0002.zip"), rotated},
        {"all moved", 3, {f("B0000.zip=1"), f("B0001.zip=2"), f("B9999.zip=0")}, f("B0002.zip"), rotated},
        // Killed after the updated copy was in place: the parked one is what that rotation gave up.
        {"copy in place",
         3,
         {f("B0000.zip=1"), f("B0001.zip=2"), f("B0002.zip=3"), f("B9999.zip=0")},
         f("B0002.zip"),
         {f("B0000.zip=2"), f("B0001.zip=3"), f("B9999.zip=1")}},
    };
    for (const Case &c : cases) {
        QDir(Dest()).removeRecursively();
        Bind(c.MaxCount);
        for (const QString &file : c.Before)
            WriteFile(Path(file.section(u'=', 0, 0)), file.section(u'=', 1).toLatin1());
        const TBackupNaming naming(Record);
        EXPECT_EQ(naming.NextUpdateName(), c.Returned) << c.What;
        EXPECT_EQ(Contents(), c.After) << c.What;
        EXPECT_EQ(naming.ParkedName(), c.After.last().startsWith(u"B9999") ? f("B9999.zip") : QString()) << c.What;
    }
}

TEST_F(BackupNaming, ANewBackupAfterAnInterruptedRotationKeepsTheSeriesInOrder)
{
    Bind(3);
    // Killed after parking the oldest and moving one archive down.
    WriteFile(Path(QStringLiteral("B0000.zip")), "1");
    WriteFile(Path(QStringLiteral("B0002.zip")), "2");
    WriteFile(Path(QStringLiteral("B9999.zip")), "0");
    EXPECT_EQ(TBackupNaming(Record).NextBackupName(), QStringLiteral("B0002.zip"));
    EXPECT_EQ(Contents(), (QStringList{QStringLiteral("B0000.zip=1"), QStringLiteral("B0001.zip=2")}));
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
