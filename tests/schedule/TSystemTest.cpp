/*
 * Tests TSystem: its program name and version strings, the text built from an OS name and kernel
 * release, the per-user and all-users data folders, and power-off through a TShutdown handed to
 * it. TRecordingShutdown counts PowerOff calls and returns Accept, so a test can choose whether
 * the request succeeds.
 */
#include "schedule/TSystem.h"
#include "platform/EQuarvoError.h"
#include "platform/TShutdown.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TRecordingShutdown final : public TShutdown
{
public:
    bool Accept = true;
    int Calls = 0;
    bool PowerOff() override
    {
        ++Calls;
        return Accept;
    }
};

} // namespace

TEST(System, VersionsAndFolders)
{
    EXPECT_EQ(TSystem::ProgramFileVersion(), u"3.1.0.8");
    EXPECT_EQ(TSystem::ProgramProductName(), u"Quarvo Backup");
    EXPECT_EQ(TSystem::ProgramProductVersion(), u"3.1");
    // The release "6.1.0-18-amd64" is cut to "6.1", and a release that begins with no number gives
    // the not-recognized text.
    EXPECT_EQ(TSystem::VersionText(QStringLiteral("Linux"), QStringLiteral("6.1.0-18-amd64")), u"Linux (6.1)");
    EXPECT_EQ(TSystem::VersionText(QStringLiteral("Linux"), QStringLiteral("unbekannt")), u"Version nicht erkannt");
    EXPECT_TRUE(TSystem().WindowsVersionText().startsWith(u"Linux ("));

    QTemporaryDir dir;
    // Both data roots lie in a temporary directory; the user folder gets the product path below
    // "u", and the common folder exists after the call.
    const TSystem system(nullptr, TDataFolders(dir.filePath(QStringLiteral("u")), dir.filePath(QStringLiteral("c"))));
    EXPECT_EQ(system.UserDataDir(), dir.filePath(QStringLiteral("u/Quarvo/Quarvo Backup/3.1")));
    EXPECT_EQ(system.UserDataDir(), system.UserDataDir());
    EXPECT_TRUE(QDir(system.CommonDataDir()).exists());
}

TEST(System, ShutdownGoesThroughTheService)
{
    TRecordingShutdown shutdown;
    TSystem system(&shutdown);
    // ShutdownRequested starts false and stays false after a power-off the service accepts.
    EXPECT_FALSE(system.ShutdownRequested);
    system.ShutdownWindows();
    EXPECT_EQ(shutdown.Calls, 1);

    shutdown.Accept = false;
    TSystem refused(&shutdown);
    // A refused power-off throws EQuarvoError, yet ShutdownRequested is still set afterwards.
    try {
        refused.ShutdownWindows();
        FAIL();
    } catch (const EQuarvoError &e) {
        EXPECT_EQ(e.Message(), u"Shutdown nicht möglich");
    }
    EXPECT_TRUE(refused.ShutdownRequested);
}
