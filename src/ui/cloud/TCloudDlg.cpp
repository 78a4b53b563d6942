/*
 * Builds the cloud settings dialog in code and ties its fields together. The remote combo and the
 * folder edit make up the target shown live, Reload asks rclone for the remotes of the chosen
 * configuration, and Test lists the target folder. OK is refused while no remote is chosen.
 * ExecuteForSet loads a set's cloud settings, runs the dialog through a supplied exec function
 * and, on acceptance, writes the settings back and switches the set from FTP to cloud. Errors of
 * type EQuarvoError from rclone go to the status line rather than further up.
 */
#include "ui/cloud/TCloudDlg.h"

#include "engine/TRemoteCopyRclone.h"
#include "platform/EQuarvoError.h"
#include "settings/TCustomBackupFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TCloudDlg::TCloudDlg(QWidget *parent, TRemoteCopyRclone &rclone)
    : QDialog(parent)
    , FRclone(rclone)
{
    setObjectName(QStringLiteral("CloudDlg"));
    setWindowTitle(QStringLiteral("Cloud-Einstellungen"));

    // An empty field means rclone's default configuration; ConfigFile trims whatever is typed.
    EditConfig = new QLineEdit(this);
    EditConfig->setObjectName(QStringLiteral("EditConfig"));
    EditConfig->setPlaceholderText(QStringLiteral("Standardkonfiguration von rclone"));
    EditConfig->setToolTip(QStringLiteral("Konfigurationsdatei von rclone; leer für die Standardkonfiguration"));
    ButtonReload = new QPushButton(QStringLiteral("&Laden"), this);
    ButtonReload->setObjectName(QStringLiteral("ButtonReload"));
    ButtonReload->setToolTip(QStringLiteral("Remotes aus der Konfiguration lesen"));
    auto *configRow = new QHBoxLayout;
    configRow->addWidget(EditConfig, 1);
    configRow->addWidget(ButtonReload);

    ComboRemote = new QComboBox(this);
    ComboRemote->setObjectName(QStringLiteral("ComboRemote"));
    ComboRemote->setMinimumWidth(220);
    EditFolder = new QLineEdit(this);
    EditFolder->setObjectName(QStringLiteral("EditFolder"));
    EditFolder->setPlaceholderText(QStringLiteral("z. B. Backup/Daten"));

    LabelTarget = new QLabel(this);
    LabelTarget->setObjectName(QStringLiteral("LabelTarget"));
    LabelTarget->setTextInteractionFlags(Qt::TextSelectableByMouse);

    ButtonTest = new QPushButton(QStringLiteral("Verbindung &testen"), this);
    ButtonTest->setObjectName(QStringLiteral("ButtonTest"));
    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    LabelStatus->setWordWrap(true);
    auto *testRow = new QHBoxLayout;
    testRow->addWidget(ButtonTest);
    testRow->addWidget(LabelStatus, 1);

    auto *form = new QFormLayout;
    auto *configLabel = new QLabel(QStringLiteral("rclone-&Konfiguration:"), this);
    configLabel->setBuddy(EditConfig);
    form->addRow(configLabel, configRow);
    auto *remoteLabel = new QLabel(QStringLiteral("&Remote:"), this);
    remoteLabel->setBuddy(ComboRemote);
    form->addRow(remoteLabel, ComboRemote);
    auto *folderLabel = new QLabel(QStringLiteral("&Ordner:"), this);
    folderLabel->setBuddy(EditFolder);
    form->addRow(folderLabel, EditFolder);
    form->addRow(QStringLiteral("Ziel:"), LabelTarget);

    auto *hint = new QLabel(QStringLiteral("Remotes richten Sie einmalig mit \"rclone config\" ein (z. B. S3, "
                                           "Backblaze B2, WebDAV/Nextcloud, SFTP, Google Drive, OneDrive)."),
                            this);
    hint->setWordWrap(true);

    // OK does not close the dialog directly: the accepted handler checks the remote first and only
    // then calls accept.
    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    buttons->button(QDialogButtonBox::Help)->setText(QStringLiteral("&Hilfe"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Without a remote, rclone would take the folder for a path on this computer.
        if (ComboRemote->currentText().isEmpty()) {
            LabelStatus->setText(QStringLiteral("Bitte wählen Sie einen Remote. Gibt es keinen, richten Sie ihn "
                                                "zuerst mit \"rclone config\" ein."));
            ComboRemote->setFocus();
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Help goes to the OnHelp callback with the dialog's topic; without a callback the button does
    // nothing.
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (OnHelp)
            OnHelp(HelpTopic);
    });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addLayout(testRow);
    layout->addWidget(buttons);

    connect(ButtonReload, &QPushButton::clicked, this, &TCloudDlg::ReloadRemotes);
    connect(ButtonTest, &QPushButton::clicked, this, &TCloudDlg::TestConnection);
    // Any change to the remote or the folder recomputes the target label from RemotePath.
    connect(ComboRemote, &QComboBox::currentTextChanged, this, &TCloudDlg::UpdateTarget);
    connect(EditFolder, &QLineEdit::textChanged, this, &TCloudDlg::UpdateTarget);
    resize(520, sizeHint().height());
}

void TCloudDlg::Load(const QString &configFile, const QString &remotePath)
{
    EditConfig->setText(configFile);
    // The remote is the text up to and including the first colon, so "b2:Backup/Daten" gives "b2:"
    // and "Backup/Daten". With no colon, or one at position 0, the whole text is the folder and no
    // remote is chosen.
    const qsizetype colon = remotePath.indexOf(u':');
    const QString remote = colon > 0 ? remotePath.left(colon + 1) : QString();
    EditFolder->setText(colon > 0 ? remotePath.mid(colon + 1) : remotePath);
    // Reloading first fills the combo from the configuration just set, so the set's remote can
    // then be selected in it.
    ReloadRemotes();
    if (!remote.isEmpty()) {
        // A remote missing from the configuration stays visible, so the user sees what the set names.
        if (ComboRemote->findText(remote) < 0)
            ComboRemote->addItem(remote);
        ComboRemote->setCurrentText(remote);
    }
    UpdateTarget();
}

QString TCloudDlg::ConfigFile() const
{
    return EditConfig->text().trimmed();
}

// The combo text already ends with the colon, so the two parts are joined directly: "b2:" and
// "Backup" give "b2:Backup". With no remote the result is the folder alone.
QString TCloudDlg::RemotePath() const
{
    // A leading slash stays: on a local or SFTP remote it means the root.
    return ComboRemote->currentText() + EditFolder->text().trimmed();
}

QString TCloudDlg::StatusText() const
{
    return LabelStatus->text();
}

void TCloudDlg::UpdateTarget()
{
    LabelTarget->setText(RemotePath());
}

void TCloudDlg::ReloadRemotes()
{
    // The current remote is selected again if the new list still has it; otherwise the combo shows
    // whatever addItems selected, or nothing.
    const QString current = ComboRemote->currentText();
    ComboRemote->clear();
    try {
        const QStringList remotes = FRclone.ListRemotes(ConfigFile());
        ComboRemote->addItems(remotes);
        LabelStatus->setText(remotes.isEmpty() ? QStringLiteral("Die Konfiguration enthält keine Remotes.")
                                               : QString());
    } catch (const EQuarvoError &e) {
        LabelStatus->setText(e.Message());
    }
    if (ComboRemote->findText(current) >= 0)
        ComboRemote->setCurrentText(current);
    UpdateTarget();
}

void TCloudDlg::TestConnection()
{
    LabelStatus->setText(QStringLiteral("Verbindung wird getestet..."));
    LabelStatus->repaint(); // the listing blocks the window; the line should say why
    // Both the success path and the EQuarvoError path reach restoreOverrideCursor below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The count is the number of entries the listing returns for the target, and it is shown
        // as the test result.
        const int count = int(FRclone.ListFiles(ConfigFile(), RemotePath()).size());
        LabelStatus->setText(QStringLiteral("Verbindung ok: %1 Datei(en) im Ordner.").arg(count));
    } catch (const EQuarvoError &e) {
        LabelStatus->setText(e.Message());
    }
    QApplication::restoreOverrideCursor();
}

bool TCloudDlg::ExecuteForSet(QWidget *parent, TCustomBackupFile &set, TRemoteCopyRclone &rclone,
                              const std::function<int(TCloudDlg &)> &exec, const std::function<void(int)> &help)
{
    TCloudDlg dialog(parent, rclone);
    dialog.OnHelp = help;
    dialog.Load(set.CloudConfig(), set.CloudRemote());
    // exec decides how the dialog runs; any result other than Accepted returns false and leaves
    // the set unchanged.
    if (exec(dialog) != QDialog::Accepted)
        return false;
    set.SetCloudConfig(dialog.ConfigFile());
    set.SetCloudRemote(dialog.RemotePath());
    // Choosing a cloud target switches FTP off for the set.
    set.SetUseCloud(true);
    set.SetUseFTP(false);
    return true;
}
