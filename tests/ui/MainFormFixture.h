/*
 * Builds one main window over a settings file in a temporary folder, with each service it needs
 * replaced by a fake that the test can script or inspect. Services() hands the window pointers to
 * the fixture's own members, plus lambdas that read Location, Tray and the folders live. HelpFile
 * and Arguments are copied at that moment, so tests change them before Create(). Create() builds
 * the form and runs FormCreate(). Record() opens a second TBackupFile on the same file, so a test
 * can write settings before Create() or change them while the window runs.
 */
#pragma once

#include "UiTestSupport.h"

#include "platform/TAutostartEntry.h"
#include "settings/TBackupFile.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/THelpSystem.h"
#include "ui/main/TMainForm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace QuarvoUiTest {

// A main window over settings in a temporary folder, with every service faked: scripted boxes and dialogs,
// a fixed clock, one fixed disk, a recording shutdown and an autostart folder of its own.
struct TMainFormFixture
{
    // Both possible settings folders exist from the start, so moving the file between them never
    // needs a folder created first.
    TMainFormFixture()
    {
        QDir().mkpath(Common());
        QDir().mkpath(User());
        // Help topics are only recorded in Topics, so nothing opens a help window unless a test
        // clears this hook.
        Help.OnShowTopic = [this](int topic) { Topics << topic; };
    }
    // The window goes first, while the fakes it holds pointers to still exist.
    ~TMainFormFixture() { Form.reset(); }

    QString Common() const { return Dir.filePath(QStringLiteral("alle/")); }
    QString User() const { return Dir.filePath(QStringLiteral("benutzer/")); }
    // Locations 2 and 3 use the user folder and any other value the common one; with the default
    // of 1 the file is "alle/Backup.ini".
    QString Folder() const { return Location == 2 || Location == 3 ? User() : Common(); }
    QString IniPath() const { return Folder() + QStringLiteral("Backup.ini"); }

    // A record on the settings file, as another program would see it.
    std::unique_ptr<TBackupFile> Record()
    {
        auto record = std::make_unique<TBackupFile>();
        record->SetAutostartEntry(&Autostart);
        // The path is taken from the location at call time, so a record opened after a move points
        // at the moved file.
        record->SetFileName(IniPath());
        return record;
    }

    TMainServices Services()
    {
        TMainServices s;
        s.Prompts = &Prompts;
        s.Dialogs = &Dialogs;
        s.Help = &Help;
        s.Clock = &Clock;
        s.Drives = &Drives;
        s.Autostart = &Autostart;
        s.Shutdown = &Shutdown;
        s.SettingsLocation = [this] { return Location; };
        s.SettingsFolder = [this] { return Folder(); };
        // Target 2 moves the file to the user folder and any other target to the common one.
        // Location changes only if the rename succeeds, so a failed move leaves the window reading
        // from where it was.
        s.RelocateSettingsFile = [this](int target) {
            const QString from = IniPath();
            const QString to = (target == 2 ? User() : Common()) + QStringLiteral("Backup.ini");
            if (QFile::rename(from, to))
                Location = target;
        };
        s.HelpFile = HelpFile;
        s.Arguments = Arguments;
        s.TrayAvailable = [this] { return Tray; };
        s.Terminate = [this] { ++Terminated; };
        return s;
    }

    TMainForm &Create()
    {
        Form = std::make_unique<TMainForm>(Services());
        Form->FormCreate();
        return *Form;
    }

    QTemporaryDir Dir;
    TScriptedPrompts Prompts;
    TScriptedDialogs Dialogs;
    THelpSystem Help;
    TFixedClock Clock{DateTime::Encode(2024, 3, 5, 10, 0, 0)}; // a Tuesday
    TFakeMounts Mounts;
    // Drives is built on Mounts, which is declared above it and so exists first.
    TDriveTypes Drives{Mounts};
    // The autostart folder lies inside Dir, which is declared first so its path is valid here.
    TAutostartEntry Autostart{Dir.filePath(QStringLiteral("autostart")), QStringLiteral("/opt/quarvo/quarvo-backup")};
    TRecordingShutdown Shutdown;
    int Location = 1;
    bool Tray = true;
    QString HelpFile = QuarvoTest::SourcePath(QStringLiteral("Hilfe/QuarvoBackup.html"));
    QStringList Arguments{QStringLiteral("quarvo-backup"), QStringLiteral("-h")};
    QList<int> Topics;
    int Terminated = 0;
    std::unique_ptr<TMainForm> Form;
};

} // namespace QuarvoUiTest
