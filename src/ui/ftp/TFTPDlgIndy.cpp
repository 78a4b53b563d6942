/*
 * Edits an FTP client's host, login, directory, passive mode, TLS and proxy firewall settings.
 * ExecuteForSet calls ApplyFTPSettings, loads the dialog from the client and, after acceptance,
 * calls StoreFTPSettings and stores the directory field in the set. On acceptance, accept itself
 * writes the fields into the client that LoadFromClient remembered. TestConnection builds a
 * separate client from the current fields and runs it while the event loop keeps turning. FTesting
 * and the disabled controls keep the dialog from closing or starting a second test until the test
 * returns.
 */
#include "ui/ftp/TFTPDlgIndy.h"

#include "ftp/FTPSettings.h"
#include "ftp/TFTPCertificatePin.h"
#include "ftp/TFTPClient.h"
#include "ftp/TFTPStatusView.h"
#include "platform/EQuarvoError.h"
#include "platform/TUserPrompts.h"
#include "settings/TCustomBackupFile.h"
#include "ui/ftp/TFTPTlsBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The whole text must parse as a base-10 int. Empty text, text such as "21x" or a value outside
// the int range throws an EQuarvoError that quotes the text.
int IntegerOf(const QLineEdit *edit)
{
    bool ok = false;
    const int value = edit->text().toInt(&ok, 10);
    if (!ok)
        throw EQuarvoError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(edit->text()));
    return value;
}

// The ampersand in the caption creates an Alt shortcut that moves focus to the buddy widget.
QLabel *BuddyLabel(const QString &caption, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

// Undoes a temporary state change when the scope ends, also on an error.
template <typename F> class TScopeExit
{
public:
    explicit TScopeExit(F f)
        : FDo(std::move(f))
    {}
    // The action runs on every exit from the scope, including unwinding from an exception. Copying
    // is deleted, so each guard runs its action once.
    ~TScopeExit() { FDo(); }
    TScopeExit(const TScopeExit &) = delete;
    TScopeExit &operator=(const TScopeExit &) = delete;

private:
    F FDo;
};

} // namespace

TFTPDlgIndy::TFTPDlgIndy(TUserPrompts &prompts, TFTPStatusView &status, QWidget *parent)
    : QDialog(parent)
    , FPrompts(prompts)
    , FStatus(status)
{
    setWindowTitle(QStringLiteral("FTP-Einstellungen"));
    // This removes the title-bar help button; help is reached through HelpBtn and OnHelp instead.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    EditHost = new QLineEdit(this);
    EditPort = new QLineEdit(this);
    EditUser = new QLineEdit(this);
    EditPassword = new QLineEdit(this);
    EditPassword->setEchoMode(QLineEdit::Password);
    EditDirectory = new QLineEdit(this);
    CheckBoxPassive = new QCheckBox(QStringLiteral("Passiv-&Modus"), this);
    EditPort->setMaximumWidth(70);

    auto *server = new QGridLayout;
    server->addWidget(BuddyLabel(QStringLiteral("FTP-&Host"), EditHost, this), 0, 0);
    server->addWidget(EditHost, 0, 1);
    server->addWidget(BuddyLabel(QStringLiteral("&Port"), EditPort, this), 0, 2);
    server->addWidget(EditPort, 0, 3);
    server->addWidget(BuddyLabel(QStringLiteral("&User"), EditUser, this), 1, 0);
    server->addWidget(EditUser, 1, 1, 1, 3);
    server->addWidget(BuddyLabel(QStringLiteral("&Password"), EditPassword, this), 2, 0);
    server->addWidget(EditPassword, 2, 1, 1, 3);
    server->addWidget(BuddyLabel(QStringLiteral("&Verzeichnis"), EditDirectory, this), 3, 0);
    server->addWidget(EditDirectory, 3, 1, 1, 3);
    server->addWidget(CheckBoxPassive, 4, 1, 1, 3);
    server->setColumnStretch(1, 1);

    TlsBox = new TFTPTlsBox(prompts, this);

    GroupBoxFW = new QGroupBox(QStringLiteral("Firewall"), this);
    CheckBoxFW = new QCheckBox(QStringLiteral("Proxy-&Firewall"), GroupBoxFW);
    EditFWAdress = new QLineEdit(GroupBoxFW);
    EditFWPort = new QLineEdit(GroupBoxFW);
    EditFWPort->setMaximumWidth(70);
    ComboBoxFWType = new QComboBox(GroupBoxFW);
    ComboBoxFWType->addItems({QStringLiteral("UserSite: USER user@hostname"), QStringLiteral("Site: SITE (with logon)"),
                              QStringLiteral("Open: OPEN"), QStringLiteral("UserPass: USER user@firewalluser@hostname"),
                              QStringLiteral("Transparent: USER user@firewalluser USER user@hostname")});
    // The item order is the proxy type minus one, as LoadFromClient and SaveToClient use it. No
    // item is selected until a proxy is loaded, and saving with the firewall checked and nothing
    // selected throws "Ungültiger Firewalltyp".
    ComboBoxFWType->setCurrentIndex(-1);
    EditFWUser = new QLineEdit(GroupBoxFW);
    EditFWPassword = new QLineEdit(GroupBoxFW);
    EditFWPassword->setEchoMode(QLineEdit::Password);
    LabelFWAdress = BuddyLabel(QStringLiteral("&Adresse"), EditFWAdress, GroupBoxFW);
    LabelFWPort = BuddyLabel(QStringLiteral("P&ort"), EditFWPort, GroupBoxFW);
    LabelFWType = BuddyLabel(QStringLiteral("Firew&all-Typ"), ComboBoxFWType, GroupBoxFW);
    LabelFWUser = BuddyLabel(QStringLiteral("Firewall-U&ser"), EditFWUser, GroupBoxFW);
    LabelFWPassword = BuddyLabel(QStringLiteral("Firewall-Pass&word"), EditFWPassword, GroupBoxFW);

    auto *fw = new QGridLayout(GroupBoxFW);
    fw->addWidget(CheckBoxFW, 0, 0, 1, 4);
    fw->addWidget(LabelFWAdress, 1, 0);
    fw->addWidget(EditFWAdress, 1, 1);
    fw->addWidget(LabelFWPort, 1, 2);
    fw->addWidget(EditFWPort, 1, 3);
    fw->addWidget(LabelFWType, 2, 0);
    fw->addWidget(ComboBoxFWType, 2, 1, 1, 3);
    fw->addWidget(LabelFWUser, 3, 0);
    fw->addWidget(EditFWUser, 3, 1, 1, 3);
    fw->addWidget(LabelFWPassword, 4, 0);
    fw->addWidget(EditFWPassword, 4, 1, 1, 3);
    fw->setColumnStretch(1, 1);

    ButtonTest = new QPushButton(QStringLiteral("&Test"), this);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    HelpBtn = new QPushButton(QStringLiteral("&Hilfe"), this);
    OKBtn->setDefault(true);
    // Only OK is the default button, so Enter reaches OK even while another button has focus.
    for (QPushButton *button : {ButtonTest, CancelBtn, HelpBtn})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonTest);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(server);
    layout->addWidget(TlsBox);
    layout->addWidget(GroupBoxFW);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(400);

    // The clicked signal fires on user clicks but not on setChecked, so code that sets the box
    // calls UpdateControls itself, as the constructor and LoadFromClient do.
    connect(CheckBoxFW, &QCheckBox::clicked, this, &TFTPDlgIndy::UpdateControls);
    connect(ButtonTest, &QPushButton::clicked, this, &TFTPDlgIndy::TestConnection);
    connect(OKBtn, &QPushButton::clicked, this, &TFTPDlgIndy::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TFTPDlgIndy::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp(HelpTopic);
    });
    UpdateControls();
}

TFTPDlgIndy::~TFTPDlgIndy() = default;

QString TFTPDlgIndy::Directory() const
{
    return EditDirectory->text();
}

void TFTPDlgIndy::SetDirectory(const QString &directory)
{
    EditDirectory->setText(directory);
}

void TFTPDlgIndy::LoadFromClient(TFTPClient &client)
{
    // The client is remembered so that accept can write the edited fields back into it.
    FClient = &client;
    EditHost->setText(client.Host());
    EditPort->setText(QString::number(client.Port()));
    EditUser->setText(client.Username());
    EditPassword->setText(client.Password());
    CheckBoxPassive->setChecked(client.Passive());
    TlsBox->SetState(client.UseTLS(), client.CertificatePin().Pinned);

    const TFTPProxySettings &proxy = client.ProxySettings();
    EditFWAdress->setText(proxy.Host);
    EditFWPort->setText(QString::number(proxy.Port));
    // Proxy types from UserSite to Transparent map to combo index type − 1, the inverse of the
    // index + 1 in SaveToClient. The HTTP proxy kind shows no selection, and any other value
    // leaves the selection as it was.
    if (proxy.ProxyType >= fpcmUserSite && proxy.ProxyType <= fpcmTransparent)
        ComboBoxFWType->setCurrentIndex(proxy.ProxyType - 1);
    else if (proxy.ProxyType == fpcmHttpProxyWithFtp)
        ComboBoxFWType->setCurrentIndex(-1); // a kind this dialog cannot offer
    EditFWUser->setText(proxy.UserName);
    EditFWPassword->setText(proxy.Password);
    // The firewall box shows only whether a proxy host is set. A proxy with an empty host loads
    // unchecked, and saving it then resets the proxy to its defaults.
    CheckBoxFW->setChecked(!proxy.Host.isEmpty());
    UpdateControls();
}

void TFTPDlgIndy::SaveToClient(TFTPClient &client) const
{
    // Fields are written in order, and a parse or firewall-type error throws partway through,
    // leaving the fields already written on the client.
    client.SetHost(EditHost->text());
    client.SetPort(IntegerOf(EditPort));
    client.SetUsername(EditUser->text());
    client.SetPassword(EditPassword->text());
    client.SetPassive(CheckBoxPassive->isChecked());
    client.SetUseTLS(TlsBox->UseTLS());
    client.CertificatePin().Pinned = TlsBox->Pinned();

    TFTPProxySettings &proxy = client.ProxySettings();
    if (CheckBoxFW->isChecked()) {
        proxy.Host = EditFWAdress->text();
        proxy.Port = IntegerOf(EditFWPort);
        const int index = ComboBoxFWType->currentIndex();
        if (index < 0 || index > 4)
            throw EQuarvoError(QStringLiteral("Ungültiger Firewalltyp"));
        proxy.ProxyType = index + 1;
        proxy.UserName = EditFWUser->text();
        proxy.Password = EditFWPassword->text();
    } else {
        // With the firewall off, the proxy goes back to default-constructed settings and loses any
        // earlier host, port, type and login.
        proxy = TFTPProxySettings{};
    }
}

void TFTPDlgIndy::UpdateControls()
{
    // Only the proxy fields and their labels follow the check box. CheckBoxFW and its group box
    // stay enabled, so the firewall can be switched back on.
    const bool on = CheckBoxFW->isChecked();
    for (QWidget *w :
         std::initializer_list<QWidget *>{EditFWAdress, EditFWPort, EditFWUser, EditFWPassword, ComboBoxFWType,
                                          LabelFWAdress, LabelFWPort, LabelFWUser, LabelFWPassword, LabelFWType})
        w->setEnabled(on);
}

void TFTPDlgIndy::TestConnection()
{
    if (FTesting)
        return;
    // A fresh client is used, so a test does not change the client being edited. Only the
    // certificate pin reaches the dialog, through OnPinned into TlsBox.
    TFTPClient client;
    // Without a preparation hook, the client processes pending events while it waits. This is why
    // the controls are locked below.
    if (PrepareTestClient)
        PrepareTestClient(client);
    else
        client.ProcessMessages = [] { QCoreApplication::processEvents(); };
    try {
        // Invalid fields are reported as an error prompt before any network activity starts.
        SaveToClient(client);
    } catch (const EQuarvoError &e) {
        FPrompts.Error(e.Message());
        return;
    }
    // Here, and only here, the user may trust a certificate in place of the pinned one, after seeing both.
    TFTPCertificatePin &pin = client.CertificatePin();
    pin.Prompts = &FPrompts;
    pin.MayReplace = true;
    pin.OnPinned = [this](const QString &fingerprint) { TlsBox->SetPinned(fingerprint); };

    // The dialog must not close or start a second test while the client waits on the network.
    FTesting = true;
    // Only direct children are disabled, and their descendants follow the disabled parent. The
    // same list is enabled again afterwards, and then UpdateControls restores the state of the
    // firewall fields.
    const QList<QWidget *> controls = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : controls)
        w->setEnabled(false);
    // The guard is declared after the client, so it runs while the client still exists and
    // detaches the status view before the client is destroyed. It also runs after the inner
    // disconnect guard.
    TScopeExit restore([&] {
        FStatus.AttachClient(nullptr);
        for (QWidget *w : controls)
            w->setEnabled(true);
        UpdateControls();
        FTesting = false;
    });

    FStatus.AttachClient(&client);
    FStatus.ShowStatus();
    UpdateControls();
    try {
        client.Connect();
        client.SendNoop();
        // This guard is created only after Connect and SendNoop succeed, so a failed connection is
        // not followed by Disconnect. It runs when the try block ends, including during unwinding
        // before the catch.
        TScopeExit disconnect([&] {
            UpdateControls();
            client.Disconnect();
        });
        // With an empty directory field, the listing shows whatever directory the server starts
        // in.
        if (!Directory().isEmpty())
            client.ChangeDirectory(Directory());
        QStringList lines;
        client.ListDirectory(lines);
        for (const QString &line : std::as_const(lines))
            FStatus.AddLine(line);
        if (client.Encrypted()) {
            const QString certificate = client.CertificateDescription();
            FStatus.AddLine(certificate);
            FPrompts.Information(QStringLiteral("Verbindungstest erfolgreich\n\nDie Verbindung ist verschlüsselt "
                                                "(TLS). Zertifikat des Servers:\n%1")
                                     .arg(certificate));
        } else {
            FPrompts.Information(QStringLiteral("Verbindungstest erfolgreich"));
        }
    } catch (const EQuarvoError &e) {
        FStatus.AddLine(e.Message());
    }
}

void TFTPDlgIndy::accept()
{
    // Closing is blocked while a test runs. The reject override blocks Cancel and Escape in the
    // same way.
    if (FTesting)
        return;
    // Without a loaded client, the dialog closes without saving. A parse or firewall-type error
    // keeps it open with an error prompt.
    if (FClient) {
        try {
            SaveToClient(*FClient);
        } catch (const EQuarvoError &e) {
            FPrompts.Error(e.Message());
            return;
        }
    }
    QDialog::accept();
}

void TFTPDlgIndy::reject()
{
    if (FTesting)
        return;
    QDialog::reject();
}

bool TFTPDlgIndy::ExecuteForSet(QWidget *parent, TCustomBackupFile &set, TFTPClient &client, TUserPrompts &prompts,
                                TFTPStatusView &status, const std::function<int(TFTPDlgIndy &)> &exec,
                                const std::function<void(int)> &help)
{
    TFTPDlgIndy dialog(prompts, status, parent);
    dialog.OnHelp = help;
    // ApplyFTPSettings runs before the dialog loads from the client. The directory field is taken
    // from the set, not from the client.
    ApplyFTPSettings(set, client);
    dialog.SetDirectory(set.FTPDirectory());
    dialog.LoadFromClient(client);
    // If the dialog is not accepted, the set is left unchanged. If it is accepted, accept has
    // already saved the fields into the client before StoreFTPSettings is called.
    const int result = exec ? exec(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    StoreFTPSettings(client, set);
    set.SetFTPDirectory(dialog.Directory());
    return true;
}
