/*
 * Finds the help index file among a fixed list of candidate paths and opens topic pages in one
 * reused help window. Lookup or Bind must set the index file before ShowTopic shows anything,
 * unless OnShowTopic takes the requests.
 */
#include "ui/dialogs/THelpSystem.h"

#include "platform/EQuarvoError.h"
#include "ui/dialogs/THelpWindow.h"

#include <QDir>
#include <QFileInfo>

THelpSystem::THelpSystem() = default;

THelpSystem::~THelpSystem()
{
    // The window is created without a parent, so this delete is what removes a window that is
    // still open.
    CloseAll();
}

QString THelpSystem::DefaultHelpFile()
{
    return QStringLiteral("Hilfe/QuarvoBackup.html");
}

QStringList THelpSystem::Candidates(const QString &helpFile, const QString &programDir)
{
    const QString name = QFileInfo(helpFile).fileName();
    const QDir program(programDir);
    // After the four places of the Windows program comes the installed data folder, found from the program's own
    // folder so that a start from any working folder (a menu, the autostart entry) finds its pages.
    return {helpFile, name, QStringLiteral("Hilfe/") + name, program.filePath(QStringLiteral("Hilfe/") + name),
            QDir::cleanPath(program.filePath(QStringLiteral(QUARVO_DATA_FROM_BIN "/Hilfe/") + name))};
}

void THelpSystem::Lookup(const QString &helpFile, const QString &programDir)
{
    const QStringList paths = Candidates(helpFile, programDir);
    for (const QString &path : paths) {
        if (QFileInfo(path).isFile()) {
            Bind(QFileInfo(path).absoluteFilePath());
            return;
        }
    }
    // The message lists every candidate path, each followed by '\r'.
    QString message = QStringLiteral("Hilfe-Datei nicht gefunden\r");
    for (const QString &path : paths)
        message += path + QLatin1Char('\r');
    throw EQuarvoError(message);
}

void THelpSystem::ShowTopic(int topic)
{
    if (OnShowTopic) {
        OnShowTopic(topic);
        return;
    }
    if (!Bound())
        return;
    const QString folder = QFileInfo(FIndexFile).absolutePath();
    QString page = QString::number(topic) + QStringLiteral(".html");
    // Example: topic 42 opens "42.html" beside the index file; when that page is missing, the
    // index page itself is shown.
    if (!QFileInfo::exists(QDir(folder).filePath(page)))
        page = QFileInfo(FIndexFile).fileName();
    // Created once and reused. A window the user closed has deleted itself and cleared the
    // QPointer, so the next topic creates a new one.
    if (!FWindow)
        FWindow = new THelpWindow(folder);
    FWindow->ShowPage(page);
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
}

void THelpSystem::CloseAll()
{
    if (FWindow)
        delete FWindow.data();
}
