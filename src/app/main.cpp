/*
 * Starts the windowed program. It pins the local time zone, sets up the Qt application, builds the
 * platform services as locals of main, passes them to TMainForm in a TMainServices bundle, and
 * runs the event loop. The services are declared before the form, so they are destroyed after it
 * and outlive every use through the bundle's pointers. Unlike the command-line program, the
 * settings location gets the message-box prompts.
 */
#include "platform/LocalTimeZone.h"
#include "platform/TAutostartEntry.h"
#include "platform/TClock.h"
#include "platform/TDataFolders.h"
#include "platform/TDriveTypes.h"
#include "platform/TProcMountTable.h"
#include "platform/TSharedFolder.h"
#include "platform/TSystemctlShutdown.h"
#include "schedule/TSystem.h"
#include "settings/TSettingsLocation.h"
#include "ui/common/TGermanUi.h"
#include "ui/common/TMessageBoxPrompts.h"
#include "ui/common/TProgramIcons.h"
#include "ui/common/TQtDialogs.h"
#include "ui/dialogs/THelpSystem.h"
#include "ui/main/TMainForm.h"
#include "ui/main/TMainWizard.h"

#include <QApplication>

int main(int argc, char **argv)
{
    LocalTimeZone::Pin();
    QApplication app(argc, argv);
    TGermanUi::Install(app);
    QApplication::setApplicationName(TSystem::ProgramProductName());
    QApplication::setApplicationVersion(TSystem::ProgramFileVersion());
    QApplication::setWindowIcon(TProgramIcons::ApplicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("de.quarvo.Backup"));
    // The program lives on in the tray when its window is hidden; it ends when the main window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    THelpSystem help;
    TMessageBoxPrompts prompts;
    // Help buttons in message boxes open the matching topic in the help system.
    prompts.OnHelp = [&help](int topic) { help.ShowTopic(topic); };
    TQtDialogs dialogs;
    TSystemClock clock;
    TProcMountTable mounts;
    // Drive types are determined from the mount table.
    TDriveTypes drives(mounts);
    TAutostartEntry autostart(TAutostartEntry::DefaultFolder(), QCoreApplication::applicationFilePath());
    TSystemctlShutdown shutdown;
    TDataFolders folders;
    TSettingsLocation location(folders, QCoreApplication::applicationDirPath(), &prompts);
    location.CreateGroup = &TSharedFolder::CreateSystemGroup;
    // A refusal of the common settings is shown as a warning, and startup goes on.
    if (const QString refusal = location.CommonSettingsRefusal(); !refusal.isEmpty())
        prompts.Warning(refusal);

    TMainServices services;
    services.Prompts = &prompts;
    services.Dialogs = &dialogs;
    services.Help = &help;
    services.Clock = &clock;
    services.Drives = &drives;
    services.Autostart = &autostart;
    services.Shutdown = &shutdown;
    // These lambdas ask the location at the moment of each call, so they see a relocation made
    // while the program runs.
    services.SettingsLocation = [&location] { return location.SettingsLocation(); };
    services.SettingsFolder = [&location] { return location.SettingsFolder(); };
    services.RelocateSettingsFile = [&location](int target) { location.RelocateSettingsFile(target); };
    services.HelpFile = THelpSystem::DefaultHelpFile();
    services.ProgramDir = QCoreApplication::applicationDirPath();
    services.Arguments = QCoreApplication::arguments();
    // Quit is queued, so it only takes effect once the current event handler has returned.
    services.Terminate = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };

    TMainForm form(services);
    form.OnWizard = [&form, &mounts] { TMainWizard::Execute(form, &mounts); };
    // FormCreate runs before the event loop starts.
    form.FormCreate();
    return QApplication::exec();
}
