#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCustomBackupFile;
class TRemoteCopyRclone;

// "Cloud-Einstellungen": the rclone configuration file, one of its remotes, the folder on it, and a connection test
// that lists the folder. The remotes themselves are set up with "rclone config"; this dialog only chooses one.
class TCloudDlg final : public QDialog
{
public:
    static constexpr int HelpTopic = 285;

    TCloudDlg(QWidget *parent, TRemoteCopyRclone &rclone);

    // Fills the fields from the set; on OK the set copies to the chosen remote (and no longer to FTP).
    static bool ExecuteForSet(QWidget *parent, TCustomBackupFile &set, TRemoteCopyRclone &rclone,
                              const std::function<int(TCloudDlg &)> &exec, const std::function<void(int)> &help);

    void Load(const QString &configFile, const QString &remotePath);
    QString ConfigFile() const;
    // "remote:folder" as rclone takes it.
    QString RemotePath() const;

    // Reads the remotes of the configuration into the list; a failure is shown in the dialog's status line.
    void ReloadRemotes();
    void TestConnection();
    QString StatusText() const;

    QLineEdit *EditConfig = nullptr;
    QComboBox *ComboRemote = nullptr;
    QLineEdit *EditFolder = nullptr;
    QPushButton *ButtonReload = nullptr;
    QPushButton *ButtonTest = nullptr;
    QLabel *LabelTarget = nullptr;
    QLabel *LabelStatus = nullptr;
    std::function<void(int)> OnHelp;

private:
    void UpdateTarget();

    TRemoteCopyRclone &FRclone;
};
