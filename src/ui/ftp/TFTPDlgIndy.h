#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCustomBackupFile;
class TFTPClient;
class TFTPStatusView;
class TFTPTlsBox;
class TUserPrompts;

// The modal dialog "FTP-Einstellungen": edits the connection settings of an FTP client (server, account, passive
// mode, remote directory, firewall) and tests the connection they describe.
class TFTPDlgIndy : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpTopic = 260;

    // Prompts and status window are borrowed and must outlive the dialog.
    TFTPDlgIndy(TUserPrompts &prompts, TFTPStatusView &status, QWidget *parent = nullptr);
    ~TFTPDlgIndy() override;

    QString Directory() const;
    void SetDirectory(const QString &directory);

    // Fills the fields from the client and remembers it; OK writes into it.
    void LoadFromClient(TFTPClient &client);
    // Writes the fields into the client; throws EQuarvoError on a bad number or a missing firewall type.
    void SaveToClient(TFTPClient &client) const;
    void UpdateControls();
    void TestConnection();

    // Shows a help topic; without it "&Hilfe" does nothing.
    std::function<void(int)> OnHelp;
    // Lets the temporary client of the test process window messages while it waits (processEvents without it).
    std::function<void(TFTPClient &)> PrepareTestClient;

    // ActionFTPProperties: edits the current set's connection through the program's client. True when stored.
    static bool ExecuteForSet(QWidget *parent, TCustomBackupFile &set, TFTPClient &client, TUserPrompts &prompts,
                              TFTPStatusView &status, const std::function<int(TFTPDlgIndy &)> &exec = {},
                              const std::function<void(int)> &help = {});

    QLineEdit *EditHost;
    QLineEdit *EditPort;
    QLineEdit *EditUser;
    QLineEdit *EditPassword;
    QLineEdit *EditDirectory;
    QCheckBox *CheckBoxPassive;
    TFTPTlsBox *TlsBox;
    QGroupBox *GroupBoxFW;
    QCheckBox *CheckBoxFW;
    QLabel *LabelFWAdress;
    QLineEdit *EditFWAdress;
    QLabel *LabelFWPort;
    QLineEdit *EditFWPort;
    QLabel *LabelFWType;
    QComboBox *ComboBoxFWType;
    QLabel *LabelFWUser;
    QLineEdit *EditFWUser;
    QLabel *LabelFWPassword;
    QLineEdit *EditFWPassword;
    QPushButton *ButtonTest;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QPushButton *HelpBtn;

public Q_SLOTS:
    void accept() override;
    void reject() override;

private:
    TUserPrompts &FPrompts;
    TFTPStatusView &FStatus;
    TFTPClient *FClient = nullptr;
    bool FTesting = false;
};
