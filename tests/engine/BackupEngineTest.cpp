/*
 * Drives TBackup directly on files in temporary folders. Sequence swaps in an event handler that
 * records each non-progress event as one letter, runs the given operation and returns the letters,
 * so a test can check the order of the compress, copy and test steps. TAnswer stands in for the
 * user: it counts prompts and returns a preset answer.
 */
#include "EngineTestFiles.h"
#include "engine/TBackup.h"
#include "platform/TUserPrompts.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace EngineTest;

namespace {

class TAnswer final : public TUserPrompts
{
public:
    // Cancel by default, so a prompt is refused until a test sets pbOK.
    TPromptResult Answer = pbCancel;
    int Asked = 0;
    TPromptResult Show(const TPrompt &) override
    {
        ++Asked;
        return Answer;
    }
};

// The kinds of events raised, progress left out, as letters: S start, A archive name, C compress file, c compress
// end, K copy start, k copy end, T test start, t test file, e test end, E end.
QString Sequence(TBackup &backup, const std::function<void()> &operation)
{
    QString kinds;
    backup.OnBackupEvent = [&kinds](TBackup &, TBackupEventKind kind, const QString &, qint64, qint64, qint64, qint64,
                                    qint64, qint64) {
        // Each kind picks the letter at its enum value; afterwards every K is turned into T, so a
        // copy start and a test start read the same.
        static const char letters[] = "SECtPAKcKke";
        if (kind != bkProgress)
            kinds += QLatin1Char(letters[kind]);
    };
    operation();
    kinds.replace(QStringLiteral("K"), QStringLiteral("T"), Qt::CaseSensitive);
    return kinds;
}

TEST(BackupEngine, EventSequenceWithAndWithoutTest)
{
    QTemporaryDir dir;
    WriteFile(dir.path() + QStringLiteral("/q/a"), "a");
    WriteFile(dir.path() + QStringLiteral("/q/b"), "b");
    TBackup backup;
    backup.Files().AddDir(dir.path() + QStringLiteral("/q"), QStringLiteral("*.*"), true, false);
    backup.SetDestDir(dir.path() + u'/');
    // The trailing slash given to SetDestDir is dropped.
    EXPECT_EQ(backup.DestDir(), dir.path());

    // The same TBackup runs twice; each time it must end idle, with FileNumber 2 for a and b.
    for (const bool test : {true, false}) {
        backup.Test = test;
        const QString name = test ? QStringLiteral("T.zip") : QStringLiteral("N.zip");
        const QString kinds = Sequence(backup, [&] { backup.ZipNew(name); });
        // bkTestStart (6) shares its letter with bkCopyStart (8) in the table above; told apart by position.
        EXPECT_EQ(kinds, test ? QStringLiteral("ASCCcTkTtteE") : QStringLiteral("ASCCcTkE")) << test;
        EXPECT_EQ(backup.FileNumber(), 2);
        EXPECT_TRUE(backup.Succeeded());
        EXPECT_FALSE(backup.Busy());
        EXPECT_EQ(backup.State(), bsIdle);
    }
}

TEST(BackupEngine, SpanningOntoAnExistingFileAsksFirst)
{
    QTemporaryDir dir;
    WriteFile(dir.path() + QStringLiteral("/q/a"), "a");
    const QString archive = dir.path() + QStringLiteral("/B0000.zip");
    WriteFile(archive, "alt");
    TAnswer answer;
    TBackup backup(&answer);
    backup.Files().AddFile(dir.path() + QStringLiteral("/q/a"));
    backup.SetDestDir(dir.path());

    // The cancel answer refuses the overwrite: not one event is raised and the old file keeps its
    // bytes.
    EXPECT_EQ(Sequence(backup, [&] { backup.ZipSpan(QStringLiteral("B0000.zip"), false); }), QString());
    EXPECT_EQ(ReadFile(archive), QByteArray("alt"));
    answer.Answer = pbOK;
    EXPECT_FALSE(Sequence(backup, [&] { backup.ZipSpan(QStringLiteral("B0000.zip"), true); }).isEmpty());
    EXPECT_NE(ReadFile(archive), QByteArray("alt"));
    // Two prompts: the user was asked on both calls, whatever the bool passed.
    EXPECT_EQ(answer.Asked, 2);
}

TEST(BackupEngine, CompressionLevelsAndTooBigTexts)
{
    TBackup backup;
    // Setting to zip level: 0 to 0, 1 to 1, 2 to 5, and 3 or more, here 7, to 9.
    const int expected[][2] = {{0, 0}, {1, 1}, {2, 5}, {3, 9}, {7, 9}};
    for (const auto &c : expected) {
        backup.SetCompression(c[0]);
        EXPECT_EQ(backup.CompLevel(), c[1]) << c[0];
    }
    const struct
    {
        qint64 Size;
        const char *Text;
    } sizes[] = {
        {2147483632, "2"}, {qint64(5) << 29, "2,5"}, {qint64(3) << 30, "3"}, {qint64(1234567890123), "1149,781"}};
    for (const auto &s : sizes)
        EXPECT_EQ(TBackup::TooBigText(QStringLiteral("/d/f"), s.Size),
                  QStringLiteral("Datei ist zu groß (%1 GB): /d/f").arg(QLatin1String(s.Text)));
}

} // namespace
