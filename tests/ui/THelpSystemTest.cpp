#include "ui/dialogs/THelpSystem.h"
#include "platform/EQuarvoError.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace QuarvoTest;

namespace {

// Runs the lookup from a working folder that holds no help, as a start from a menu or at login does.
QString LookupFrom(const QString &workingFolder, const QString &programDir)
{
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(workingFolder);
    THelpSystem help;
    QString found;
    try {
        help.Lookup(THelpSystem::DefaultHelpFile(), programDir);
        found = help.IndexFile();
    } catch (const EQuarvoError &error) {
        found = error.Message();
    }
    QDir::setCurrent(cwd);
    return found;
}

} // namespace

TEST(THelpSystem, FindsThePagesBesideTheProgramAndInTheInstalledDataFolder)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString empty = root + QStringLiteral("/leer");
    QDir().mkpath(empty);
    struct Case
    {
        QString Program;
        QString Index;
    };
    const Case cases[] = {
        {root + QStringLiteral("/build/src/app"), root + QStringLiteral("/build/src/app/Hilfe/QuarvoBackup.html")},
        {root + QStringLiteral("/usr/bin"), root + QStringLiteral("/usr/share/quarvo-backup/Hilfe/QuarvoBackup.html")},
    };
    for (const Case &c : cases) {
        WriteBytes(c.Index, "<html></html>");
        QDir().mkpath(c.Program);
        EXPECT_EQ(LookupFrom(empty, c.Program), c.Index);
    }

    // Nowhere: the message names every place tried, the installed one last.
    const QString message = LookupFrom(empty, root + QStringLiteral("/opt/bin"));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Hilfe-Datei nicht gefunden\r")));
    EXPECT_TRUE(message.endsWith(root + QStringLiteral("/opt/share/quarvo-backup/Hilfe/QuarvoBackup.html\r")));
}
