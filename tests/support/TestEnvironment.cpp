/*
 * Sets the process time zone, the default locale and the XDG folders before any test runs, and
 * builds paths from macros fixed at compile time.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <ctime>

namespace QuarvoTest {

void PinEnvironment()
{
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library reread TZ at once, so local-time conversions use the Berlin zone
    // from here on.
    tzset();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    // Every XDG folder points into one temporary folder that lives as long as the process.
    static QTemporaryDir home;
    const QString root = home.path();
    for (const char *name :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = root + u'/' + QString::fromLatin1(name);
        QDir().mkpath(folder);
        // Owner-only permissions, because the XDG spec requires them for XDG_RUNTIME_DIR.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, folder.toLocal8Bit());
    }
    qputenv("QUARVO_TEST_HOME", root.toLocal8Bit());
}

QString SourcePath(const QString &relative)
{
    // QUARVO_SOURCE_DIR is a string macro set at build time; the relative path is joined to it
    // with one slash.
    return QStringLiteral(QUARVO_SOURCE_DIR) + u'/' + relative;
}

QString CliPath()
{
    return QStringLiteral(QUARVO_CLI_PATH);
}

} // namespace QuarvoTest
