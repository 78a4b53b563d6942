/*
 * Builds the backup-set wizard on top of TWizardForm, with seven pages: start, destination,
 * sources, backup file count, interval, password and summary. Their widgets are kept as members.
 * LoadFromSet copies a TCustomBackupFile into the widgets and member fields. The user edits them,
 * helped by child dialogs run through ExecChild, and WriteToSet copies them back; ExecuteForSet
 * wraps that cycle around one modal run. Every edit ends in UpdateState, which decides whether
 * Next and Finish are enabled and rebuilds the summary. Entries snapshots the fields after
 * construction and after loading, so reject can ask before discarding changes.
 */
#include "ui/wizard/TWizardForm1.h"

#include "engine/TRemoteCopyRclone.h"
#include "ftp/FTPSettings.h"
#include "ftp/TFTPClient.h"
#include "platform/EQuarvoError.h"
#include "platform/TDriveTypes.h"
#include "platform/TMountTable.h"
#include "platform/TUserPrompts.h"
#include "schedule/IntervalModel.h"
#include "settings/TCustomBackupFile.h"
#include "ui/cloud/TCloudDlg.h"
#include "ui/common/TListViewExt.h"
#include "ui/common/TListViewStrings.h"
#include "ui/common/TSpinEdit.h"
#include "ui/common/TUiDialogs.h"
#include "ui/dialogs/TExcludeDlg.h"
#include "ui/dialogs/TEncryptionChoice.h"
#include "ui/dialogs/TFramePassword.h"
#include "ui/dialogs/TIntervalDlg.h"
#include "ui/ftp/TFTPDlgIndy.h"
#include "ui/ftp/TFTPStatusDlg.h"
#include "ui/main/TSourceListEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Closing sentence shared by the text of the middle pages.
const QString Weiter = QStringLiteral("Anschließend drücken Sie \"Weiter\", um fortzufahren.");

QString YesNo(bool on)
{
    return on ? QStringLiteral("Ja") : QStringLiteral("Nein");
}

// The entries joined by ","; an entry with a blank, a control character, a comma or a double quote is quoted,
// its own double quotes doubled.
QString CommaText(const QStringList &entries)
{
    QStringList parts;
    for (const QString &entry : entries) {
        bool quote = false;
        // A character needs quoting when its code is at most that of a space. Example: the entries
        // a b, c and x"y give "a b",c,"x""y".
        for (const QChar c : entry)
            if (c.unicode() <= u' ' || c == QLatin1Char(',') || c == QLatin1Char('"'))
                quote = true;
        if (quote) {
            QString inner = entry;
            inner.replace(QLatin1String("\""), QLatin1String("\"\""));
            parts << QLatin1Char('"') + inner + QLatin1Char('"');
        } else {
            parts << entry;
        }
    }
    return parts.join(QLatin1Char(','));
}

// Stacks widgets in a vertical box without margins. With stretch, a spacer beneath them keeps them
// at the top.
QWidget *Column(std::initializer_list<QWidget *> widgets, bool stretch = true)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    if (stretch)
        layout->addStretch(1);
    return box;
}

} // namespace

TWizardForm1::TWizardForm1(const TWizardServices &services, QWidget *parent)
    : TWizardForm(parent)
    , FServices(services)
    , FInterval(DefaultInterval())
    , FIdFTPWizard(std::make_unique<TFTPClient>())
    , FRclone(std::make_unique<TRemoteCopyRclone>())
{
    setWindowTitle(QStringLiteral("Backupassistent"));
    OnHelp = services.Help;
    // The FTP client gets a hook that runs pending Qt events.
    FIdFTPWizard->ProcessMessages = [] { QCoreApplication::processEvents(); };

    // "Allgemein"
    AddPage(QStringLiteral("Allgemein"),
            {QStringLiteral("Willkommen im Backup-Assistenten."), QString(),
             QStringLiteral("Dieser Assistent führt Sie Schritt für Schritt durch die Konfiguration des Programms. So "
                            "können Sie hier Ihre Quellverzeichnisse und -dateien eingeben und alle nötigen "
                            "Einstellungen vornehmen, damit diese automatisch gesichert werden können."),
             QString(),
             QStringLiteral("Alle Einstellungen, die Sie hier vornehmen, gelten nur für den aktuellen Backup-Satz."),
             QString(), QStringLiteral("Drücken Sie \"Weiter\", um fortzufahren.")},
            nullptr);

    // "Zielverzeichnis"
    CheckBoxFTP = new QCheckBox(QStringLiteral("F&TP"));
    CheckBoxFTP->setToolTip(QStringLiteral("Auf FTP-Server sichern"));
    ButtonFTPProp = new QPushButton(QStringLiteral("FTP-&Einstellungen..."));
    CheckBoxCloud = new QCheckBox(QStringLiteral("&Cloud"));
    CheckBoxCloud->setToolTip(QStringLiteral("Mit rclone in die Cloud sichern"));
    ButtonCloudProp = new QPushButton(QStringLiteral("Cloud-Einstell&ungen..."));
    EditDestDir = new QLineEdit;
    EditDestDir->setToolTip(QStringLiteral("Verzeichnis der Sicherungsdateien"));
    LabelDestDir = new QLabel(QStringLiteral("Ziel&verzeichnis"));
    LabelDestDir->setBuddy(EditDestDir);
    ButtonDestDir = new QToolButton;
    ButtonDestDir->setText(QStringLiteral("..."));
    ButtonDestDir->setToolTip(QStringLiteral("Zielverzeichnis auswählen"));
    CheckBoxBackupQuery = new QCheckBox(QStringLiteral("&vor dem Backup nachfragen"));
    CheckBoxBackupQuery->setToolTip(QStringLiteral("vor dem automatischen Backup nachfragen"));
    CheckBoxSpan = new QCheckBox(QStringLiteral("datenträgerüber&greifende Sicherung"));
    CheckBoxSpan->setToolTip(QStringLiteral("Sichern auf mehreren Disketten"));
    {
        auto *box = new QWidget;
        auto *grid = new QGridLayout(box);
        grid->setContentsMargins(0, 0, 0, 0);
        auto *ftpRow = new QHBoxLayout;
        ftpRow->addWidget(CheckBoxFTP);
        ftpRow->addWidget(ButtonFTPProp);
        ftpRow->addSpacing(12);
        ftpRow->addWidget(CheckBoxCloud);
        ftpRow->addWidget(ButtonCloudProp);
        ftpRow->addStretch(1);
        grid->addLayout(ftpRow, 0, 0, 1, 2);
        grid->addWidget(LabelDestDir, 1, 0, 1, 2);
        grid->addWidget(EditDestDir, 2, 0);
        grid->addWidget(ButtonDestDir, 2, 1);
        grid->addWidget(CheckBoxBackupQuery, 3, 0, 1, 2);
        grid->addWidget(CheckBoxSpan, 4, 0, 1, 2);
        grid->setRowStretch(5, 1);
        AddPage(QStringLiteral("Zielverzeichnis"),
                {QStringLiteral("Geben Sie im folgenden Feld das Zielverzeichnis ein, oder drücken Sie auf den Button "
                                "rechts daneben, um ein Verzeichnis auszuwählen."),
                 QStringLiteral("Möchten Sie auf einen FTP-Server sichern, so setzen Sie einen Haken in das Feld "
                                "\"FTP\" und klicken anschließend auf \"FTP-Einstellungen\", um die entsprechenden "
                                "Parameter anzugeben."),
                 QStringLiteral("Setzen Sie einen Haken in das Feld \"vor dem Backup nachfragen\", wenn Sie ein "
                                "Wechsellaufwerk ausgewählt haben und daran erinnert werden möchten, zunächst ein "
                                "Medium einzulegen."),
                 QStringLiteral("Bei einem Wechsellaufwerk empfiehlt sich ebenfalls, die Option "
                                "\"datenträgerübergreifende Sicherung\" auszuwählen."),
                 QString(), Weiter},
                box);
    }

    // "Quelldateien"
    ListView1 = new TListViewExt;
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setToolTip(QStringLiteral("Liste der Quellverzeichnisse"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are not edited in place; changes go through the Change and Edit actions.
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list stays sorted by source name, ascending.
    ListView1->setSortingEnabled(true);
    ListView1->sortByColumn(0, Qt::AscendingOrder);
    // Key presses in the list pass through this wizard's eventFilter first.
    ListView1->installEventFilter(this);
    ListView1->setHeaderLabels({QStringLiteral("Quelle"), QStringLiteral("Typ")});
    ListView1->setColumnWidth(0, 260);
    // Dropped files arrive through OnDropFile below and are added the same way as sources picked
    // from the menu.
    ListView1->SetDragDropFiles(true);
    CheckBoxSubDirs = new QCheckBox(QStringLiteral("&Unterverzeichnisse"));
    CheckBoxSubDirs->setToolTip(QStringLiteral("Sichern von Dateien in Unterverzeichnissen"));
    ButtonExclude = new QPushButton(QStringLiteral("&Ausschlüsse..."));
    ButtonExclude->setObjectName(QStringLiteral("ButtonExclude"));
    ButtonExclude->setToolTip(QStringLiteral("Was nicht gesichert wird"));
    auto *sourceOptions = new QWidget;
    auto *sourceOptionsRow = new QHBoxLayout(sourceOptions);
    sourceOptionsRow->setContentsMargins(0, 0, 0, 0);
    sourceOptionsRow->addWidget(CheckBoxSubDirs);
    sourceOptionsRow->addStretch(1);
    sourceOptionsRow->addWidget(ButtonExclude);
    AddPage(QStringLiteral("Quelldateien"),
            {QStringLiteral("Ziehen Sie Dateien in die Liste, oder drücken Sie die rechte Maustaste, um die "
                            "Quelldateien und -verzeichnisse auszuwählen."),
             QStringLiteral("Wählen Sie die Option \"Unterverzeichnisse\", damit auch Dateien in Unterverzeichnissen "
                            "gesichert werden."),
             QString(), Weiter},
            Column({ListView1, sourceOptions}, false));
    // FSourceList adapts ListView1 to a string list. TSourceListEditor edits the sources through
    // it with the shared dialogs.
    FSourceList = new TListViewStrings(this);
    FSourceList->SetListView(ListView1);
    TSourceListEditor::THooks editorHooks;
    editorHooks.List = FSourceList;
    editorHooks.Dialogs = services.Dialogs;
    editorHooks.Parent = this;
    FSourceEditor = new TSourceListEditor(editorHooks, this);

    ActionChange = new QAction(QStringLiteral("Ä&ndern..."), this);
    ActionEdit = new QAction(QStringLiteral("&Bearbeiten"), this);
    ActionEdit->setShortcut(Qt::Key_F2);
    ActionDelete = new QAction(QStringLiteral("L&öschen"), this);
    ActionDelete->setShortcut(Qt::Key_Delete);
    ActionAddSourceDir = new QAction(QStringLiteral("&Hinzufügen..."), this);
    ActionAddSourceDir->setToolTip(QStringLiteral("Quellverzeichnis hinzufügen"));
    ActionAddSourceDir->setShortcut(Qt::Key_Insert);
    ActionAddSourceFile = new QAction(QStringLiteral("&Datei hinzufügen..."), this);
    ActionAddSourceFile->setToolTip(QStringLiteral("Quelldatei hinzufügen"));
    ActionAddSourceFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    // Adding single files is hidden and disabled unless the services allow it.
    ActionAddSourceFile->setVisible(services.AddFileAllowed);
    ActionAddSourceFile->setEnabled(services.AddFileAllowed);
    QFont bold = ActionChange->font();
    bold.setBold(true);
    ActionChange->setFont(bold); // the default item
    // Shortcuts such as Delete and Insert fire only while the list or one of its children has the
    // focus, not in the fields of other pages.
    for (QAction *action : {ActionChange, ActionEdit, ActionDelete, ActionAddSourceDir, ActionAddSourceFile})
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The context menu is built from the list's actions, so the right mouse button offers exactly
    // these five source actions.
    ListView1->setContextMenuPolicy(Qt::ActionsContextMenu);
    ListView1->addActions({ActionChange, ActionEdit, ActionDelete, ActionAddSourceDir, ActionAddSourceFile});
    // Without Dialogs, the Change and both Add actions stay unconnected, because their editor
    // handlers are wired only here.
    if (services.Dialogs) {
        // Wraps an editor handler so that an EQuarvoError it throws is shown as an error message
        // instead of leaving the slot.
        const auto refusing = [this](void (TSourceListEditor::*handler)()) {
            return [this, handler] {
                TSourceListEditor *editor = FSourceEditor;
                RefuseBadSource([editor, handler] { (editor->*handler)(); });
            };
        };
        connect(ActionChange, &QAction::triggered, this, refusing(&TSourceListEditor::Aendern1Click));
        connect(ActionAddSourceDir, &QAction::triggered, this, refusing(&TSourceListEditor::ActionAddSourceDirExecute));
        connect(ActionAddSourceFile, &QAction::triggered, this,
                refusing(&TSourceListEditor::ActionAddSourceFileExecute));
    }
    connect(ActionEdit, &QAction::triggered, FSourceEditor, &TSourceListEditor::Bearbeiten1Click);
    connect(ActionDelete, &QAction::triggered, FSourceEditor, &TSourceListEditor::Loeschen1Click);
    // A double click takes the same path as the Change action.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, ActionChange, &QAction::trigger);
    ListView1->OnDropFile = [this](TListViewExt &, const QString &path) { AddSource(path); };
    // Any change to the source list re-runs UpdateState, which gates Next on the sources page.
    connect(FSourceList, &TListViewStrings::Changed, this, &TWizardForm1::UpdateState);

    // "Sicherungsdatei"
    SpinEditMaxNo = new TSpinEdit(1, 9990, 1, 4);
    SpinEditMaxNo->setToolTip(QStringLiteral("die max. Anzahl der Backupdateien im Zielverzeichnis"));
    auto *labelMaxNo = new QLabel(QStringLiteral("max. &Anzahl Backupdateien"));
    labelMaxNo->setBuddy(SpinEditMaxNo);
    CheckBoxUseOldBackup = new QCheckBox(QStringLiteral("&älteste Sicherung updaten"));
    CheckBoxUseOldBackup->setToolTip(QStringLiteral("die älteste Sicherung aktualisieren statt zu löschen"));
    {
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *row = new QHBoxLayout;
        row->addWidget(labelMaxNo);
        row->addWidget(SpinEditMaxNo);
        row->addStretch(1);
        layout->addLayout(row);
        layout->addWidget(CheckBoxUseOldBackup);
        layout->addStretch(1);
        AddPage(
            QStringLiteral("Sicherungsdatei"),
            {QStringLiteral("Wählen Sie in dem unteren Feld die höchstmögliche Anzahl der Backupdateien aus. Das geht "
                            "aber nur, wenn im Fenster \"Zielverzeichnis\" die Option \"datenträgerübergreifende "
                            "Sicherung\" deaktiviert ist."),
             QString(),
             QStringLiteral("Haben Sie z.B. \"3\" ausgewählt, so finden Sie im Zielverzeichnis nach drei Sicherungen "
                            "die Dateien \"B0000.zip\", \"B0001.zip\" und \"B0002.zip\". Die Datei mit der höchsten "
                            "Nummer ist immer die aktuellste.Bei der nächsten Sicherung wird dann die Datei "
                            "\"B0000.zip\" gelöscht und alle anderen in ihrer laufenden Nummer um 1 verringert."),
             QStringLiteral("Es empfiehlt sich, die Option \"älteste Sicherung updaten\" zu verwenden. Dann wird die "
                            "älteste Datei nicht gelöscht, sondern auf den neuesten Stand gebracht, was das erneute "
                            "Komprimieren aller Daten verhindert und dadurch eine erhebliche Zeitersparnis "
                            "bedeutet."),
             QString(), Weiter},
            box);
    }

    // "Intervall"
    ButtonInterval = new QPushButton(QStringLiteral("Backup&intervall..."));
    MemoInterval = new QPlainTextEdit;
    MemoInterval->setReadOnly(true);
    MemoInterval->setMaximumHeight(70);
    {
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(ButtonInterval, 0, Qt::AlignLeft);
        layout->addWidget(MemoInterval);
        layout->addStretch(1);
        AddPage(QStringLiteral("Intervall"),
                {QStringLiteral("Drücken Sie zunächst auf \"Backupintervall...\", um den Backuprythmus einzustellen."),
                 QString(), Weiter},
                box);
    }

    // "Paßwort"
    FramePassword = new TFramePassword;
    // Without PasswordAllowed, the password fields and the encryption choice are disabled but
    // still shown.
    FramePassword->EditPwd1->setEnabled(services.PasswordAllowed);
    FramePassword->EditPwd2->setEnabled(services.PasswordAllowed);
    // Each edit of either password field re-runs UpdateState, which gates Next on the password
    // page.
    FramePassword->OnChange = [this] { UpdateState(); };
    EncryptionChoice = new TEncryptionChoice;
    EncryptionChoice->setEnabled(services.PasswordAllowed);
    AddPage(QStringLiteral("Paßwort"),
            {QStringLiteral("Sie können die erstellten Sicherungsdateien durch ein Paßwort verschlüsseln. Zum "
                            "Entpacken der Daten muß das Paßwort dann wieder angegeben werden. Um die Verschlüsselung "
                            "zu deaktivieren, lassen Sie das Paßwortfeld leer."),
             QString(), QStringLiteral("Hinweis:"),
             QStringLiteral("Der Weiter-Button kann erst betätigt werden, wenn die eingetragenen Paßwörter in beiden "
                            "Feldern identisch sind. Achten Sie dabei insbesondere auf Groß- und Kleinschreibung."),
             QStringLiteral("Um eine ausreichend sichere Verschlüsselung zu erzielen, sollte das Paßwort mindestens 5 "
                            "Zeichen lang sein."),
             QString(), Weiter},
            Column({FramePassword, EncryptionChoice}));

    // "Zusammenfassung"
    MemoSummary = new QPlainTextEdit;
    MemoSummary->setReadOnly(true);
    MemoSummary->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoSummary->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    AddPage(QStringLiteral("Zusammenfassung"),
            {QStringLiteral("Sie haben jetzt erfolgreich alle nötigen Einstellungen vorgenommen. Unten sehen Sie noch "
                            "einmal eine Zusammenfassung."),
             QString(), QStringLiteral("Drücken Sie \"Fertigstellen\", um die Konfiguration zu beenden.")},
            MemoSummary);

    connect(EditDestDir, &QLineEdit::textChanged, this, &TWizardForm1::EditDestDirChange);
    connect(ButtonDestDir, &QToolButton::clicked, this, &TWizardForm1::ButtonDestDirClick);
    // A set copies to one server only.
    connect(CheckBoxFTP, &QCheckBox::clicked, this, [this](bool on) {
        // Checking one of FTP and Cloud clears the other. clicked fires only on user action, never
        // on the setChecked calls made elsewhere.
        if (on)
            CheckBoxCloud->setChecked(false);
        UpdateState();
    });
    connect(CheckBoxCloud, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            CheckBoxFTP->setChecked(false);
        UpdateState();
    });
    connect(ButtonCloudProp, &QPushButton::clicked, this, &TWizardForm1::ButtonCloudPropClick);
    connect(ButtonFTPProp, &QPushButton::clicked, this, &TWizardForm1::ButtonFTPPropClick);
    connect(ButtonInterval, &QPushButton::clicked, this, &TWizardForm1::ButtonIntervalClick);
    connect(ButtonExclude, &QPushButton::clicked, this, &TWizardForm1::ButtonExcludeClick);

    resize(640, 470);
    // FReady is set only once every widget exists. Until then UpdateState and PageChanged return
    // at once, so signals fired while the pages are built touch no half-built state.
    FReady = true;
    // Starts on the first page. If the tab widget is already there, no currentChanged fires, so
    // UpdateState is called explicitly.
    PageControl->setCurrentIndex(PageFirst);
    UpdateState();
    // This first snapshot covers the empty wizard; LoadFromSet takes a fresh one.
    FLoadedEntries = Entries();
}

QStringList TWizardForm1::Entries() const
{
    const auto flag = [](const QCheckBox *box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
    // The order of this list matters only for comparison: reject treats any difference from
    // FLoadedEntries as unsaved input. The interval enters as its description, empty when invalid,
    // and the sources are appended last.
    return QStringList{EditDestDir->text(),
                       IsIntervalValid(FInterval) ? DescribeInterval(FInterval) : QString(),
                       flag(CheckBoxBackupQuery),
                       flag(CheckBoxSubDirs),
                       flag(CheckBoxUseOldBackup),
                       QString::number(SpinEditMaxNo->Value()),
                       flag(CheckBoxSpan),
                       FramePassword->EditPwd1->text(),
                       FramePassword->EditPwd2->text(),
                       flag(CheckBoxFTP),
                       FIdFTPWizard->Host(),
                       FFTPDirectory} +
           FSourceList->Strings();
}

void TWizardForm1::reject()
{
    // Cancelling without changes, or without a prompt service, closes at once. Otherwise only Yes
    // in the confirmation closes the wizard.
    if (Entries() != FLoadedEntries && FServices.Prompts != nullptr &&
        FServices.Prompts->Show({TPromptKind::Confirmation,
                                 QStringLiteral("Wollen Sie den Assistenten wirklich abbrechen? Ihre Eingaben "
                                                "gehen dabei verloren."),
                                 pbYes | pbNo, HelpTopic, pbNo, pbNo}) != pbYes)
        return;
    TWizardForm::reject();
}

TWizardForm1::~TWizardForm1() = default;

int TWizardForm1::ExecChild(QDialog &dialog)
{
    // A services Exec hook, when set, runs child dialogs in place of their own exec().
    return FServices.Exec ? FServices.Exec(dialog) : dialog.exec();
}

bool TWizardForm1::PasswordsMatch() const
{
    return FramePassword->PasswordsMatch();
}

void TWizardForm1::LoadFromSet(const TCustomBackupFile &set)
{
    EditDestDir->setText(set.DestDir());
    FInterval = set.Interval();
    CheckBoxBackupQuery->setChecked(set.BackupQuery());
    CheckBoxSubDirs->setChecked(set.SubDirs());
    CheckBoxUseOldBackup->setChecked(set.UseOldBackup());
    SpinEditMaxNo->setValue(set.MaxCount());
    CheckBoxSpan->setChecked(set.Span());
    FSourceList->Assign(set.SourceList());
    FExclude = set.Exclude();
    FramePassword->SetPassword(set.Password());
    // FTP is checked only when the set does not also use the cloud, which keeps the two options
    // exclusive.
    CheckBoxFTP->setChecked(set.UseFTP() && !set.UseCloud());
    CheckBoxCloud->setChecked(set.UseCloud());
    FCloudRemote = set.CloudRemote();
    FCloudConfig = set.CloudConfig();
    EncryptionChoice->SetMethod(set.ZipEncryption());
    ApplyFTPSettings(set, *FIdFTPWizard);
    // A set that has no server yet starts with the connection encrypted.
    if (set.FTPHost().isEmpty())
        FIdFTPWizard->SetUseTLS(true);
    FFTPDirectory = set.FTPDirectory();
    UpdateState();
    // Snapshot taken after loading, so reject asks only about changes made in the wizard.
    FLoadedEntries = Entries();
}

void TWizardForm1::WriteToSet(TCustomBackupFile &set) const
{
    const QString password = FramePassword->GetPassword(); // before anything is written
    set.SetDestDir(EditDestDir->text());
    set.SetInterval(FInterval);
    set.SetBackupQuery(CheckBoxBackupQuery->isChecked());
    set.SetSubDirs(CheckBoxSubDirs->isChecked());
    set.SetUseOldBackup(CheckBoxUseOldBackup->isChecked());
    set.SetMaxCount(SpinEditMaxNo->Value());
    set.SetSpan(CheckBoxSpan->isChecked());
    set.SetSourceList(FSourceList->Strings());
    set.SetExclude(FExclude);
    set.SetPassword(password);
    set.SetZipEncryption(EncryptionChoice->Method());
    set.SetUseFTP(CheckBoxFTP->isChecked());
    // The FTP connection settings go from the client object into the set; the directory is kept
    // separately in FFTPDirectory.
    StoreFTPSettings(*FIdFTPWizard, set);
    set.SetFTPDirectory(FFTPDirectory);
    set.SetUseCloud(CheckBoxCloud->isChecked());
    set.SetCloudRemote(FCloudRemote);
    set.SetCloudConfig(FCloudConfig);
}

bool TWizardForm1::IsValidDestination(const QString &path) const
{
    if (path.isEmpty())
        return false;
    QString p = path;
    if (p.endsWith(QLatin1Char(':')))
        p += QLatin1Char('\\');
    // A relative path would depend on where the program happens to be started.
    if (!QDir::isAbsolutePath(p))
        return false;
    // Mount points are cleaned the same way below, so separators and trailing slashes do not
    // prevent a match.
    const QString clean = QDir::cleanPath(p);
    // When the cleaned path is exactly a mount point, its drive type alone decides: removable,
    // fixed, optical and RAM drives pass, and every other type fails, without a directory check.
    // Any other path passes only if it is an existing directory.
    if (FServices.Mounts && FServices.Drives) {
        for (const TMountEntry &mount : FServices.Mounts->Entries()) {
            if (QDir::cleanPath(mount.MountPoint) != clean)
                continue;
            switch (FServices.Drives->DriveType(clean)) {
            case TDriveType::Removable:
            case TDriveType::Fixed:
            case TDriveType::CDROM:
            case TDriveType::RAMDisk:
                return true;
            default:
                return false;
            }
        }
    }
    return QFileInfo(clean).isDir();
}

void TWizardForm1::AddSource(const QString &path)
{
    RefuseBadSource([&] { FSourceEditor->AddSource(path); });
}

// Only EQuarvoError is caught and reported; other exceptions leave this call.
void TWizardForm1::RefuseBadSource(const std::function<void()> &change)
{
    try {
        change();
    } catch (const EQuarvoError &e) {
        FServices.Prompts->Error(e.Message());
    }
}

void TWizardForm1::EditDestDirChange()
{
    // Every edit of the path resets both check boxes, overriding the user's earlier choice: on for
    // removable or optical drives, off otherwise.
    bool removable = false;
    // Without a drive service, or with an empty field, both boxes are cleared.
    if (FServices.Drives && !EditDestDir->text().isEmpty()) {
        const TDriveType type = FServices.Drives->DriveType(EditDestDir->text());
        removable = type == TDriveType::Removable || type == TDriveType::CDROM;
    }
    CheckBoxBackupQuery->setChecked(removable);
    CheckBoxSpan->setChecked(removable);
    UpdateState();
}

void TWizardForm1::ButtonDestDirClick()
{
    if (FServices.Dialogs) {
        const auto folder =
            FServices.Dialogs->SelectDirectory(this, QStringLiteral("Zielverzeichnis auswählen:"), EditDestDir->text());
        // A cancelled folder choice leaves the field as it was.
        if (folder)
            EditDestDir->setText(*folder);
    }
    UpdateState();
}

void TWizardForm1::ButtonFTPPropClick()
{
    // Uses the services' status view if there is one. Otherwise it uses one owned by the wizard,
    // created when first needed and kept for later calls.
    TFTPStatusView *status = FServices.FTPStatus;
    if (!status) {
        if (!FOwnStatus)
            FOwnStatus = std::make_unique<TFTPStatusDlg>(this);
        status = FOwnStatus.get();
    }
    {
        TFTPDlgIndy dialog(*FServices.Prompts, *status, this);
        dialog.OnHelp = FServices.Help;
        dialog.SetDirectory(FFTPDirectory);
        dialog.LoadFromClient(*FIdFTPWizard);
        if (ExecChild(dialog) == QDialog::Accepted)
            FFTPDirectory = dialog.Directory();
    }
    UpdateState();
}

void TWizardForm1::ButtonExcludeClick()
{
    // A silent prompt object serves as the dialog's prompts when the services provide none.
    TSilentPrompts silent;
    {
        // The dialog gets the current sources and the subdirectory flag. Only accepted masks
        // replace FExclude.
        TExcludeDlg dialog(FServices.Prompts ? *FServices.Prompts : silent, FSourceList->Strings(),
                           CheckBoxSubDirs->isChecked(), this);
        dialog.OnHelp = FServices.Help;
        dialog.SetMasks(FExclude);
        if (ExecChild(dialog) == QDialog::Accepted)
            FExclude = dialog.Masks();
    }
    UpdateState();
}

void TWizardForm1::ButtonCloudPropClick()
{
    {
        TCloudDlg dialog(this, *FRclone);
        dialog.OnHelp = FServices.Help;
        dialog.Load(FCloudConfig, FCloudRemote);
        if (ExecChild(dialog) == QDialog::Accepted) {
            FCloudConfig = dialog.ConfigFile();
            FCloudRemote = dialog.RemotePath();
            // Accepting the cloud dialog turns the cloud option on and FTP off, matching the check
            // box rule.
            CheckBoxCloud->setChecked(true);
            CheckBoxFTP->setChecked(false);
        }
    }
    UpdateState();
}

void TWizardForm1::ButtonIntervalClick()
{
    {
        TIntervalDlg dialog(*FServices.Prompts, *FServices.Clock, this);
        dialog.OnHelp = FServices.Help;
        try {
            // An unset interval (itNone) opens the dialog on a fresh template instead of the empty
            // interval.
            dialog.LoadInterval(FInterval.IntervalType == itNone ? NewIntervalTemplate() : FInterval);
        } catch (const EQuarvoError &) {
            // A kind the dialog does not know: start from the template.
            dialog.LoadInterval(NewIntervalTemplate());
        }
        if (ExecChild(dialog) == QDialog::Accepted) {
            try {
                // FInterval is passed in for ReadInterval to fill; a read failure is reported as
                // an error.
                dialog.ReadInterval(FInterval);
            } catch (const EQuarvoError &e) {
                FServices.Prompts->Error(e.Message());
            }
        }
    }
    UpdateState();
}

QStringList TWizardForm1::Summary() const
{
    // One entry per non-empty line of the summary as UpdateState last built it.
    return MemoSummary->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TWizardForm1::UpdateState()
{
    if (FUpdating || !FReady)
        return; // a message box of the summary below lets events in
    // FUpdating blocks re-entry for the whole run. The base UpdateState, the error prompt and
    // processEvents below can all deliver events that would call UpdateState again.
    FUpdating = true;
    TWizardForm::UpdateState();

    // The interval text on its page is rewritten on every run.
    const bool intervalValid = IsIntervalValid(FInterval);
    MemoInterval->setPlainText(intervalValid ? DescribeInterval(FInterval)
                                             : QStringLiteral("kein Intervall angegeben"));

    const int page = PageControl->currentIndex();
    const QString dest = EditDestDir->text();
    const bool destValid = !dest.isEmpty() && IsValidDestination(dest);
    const bool cloud = CheckBoxCloud->isChecked();
    // ftp is also true for cloud sets, so the destination-directory controls below are disabled
    // for both.
    const bool ftp = CheckBoxFTP->isChecked() || cloud;
    bool next = false;
    switch (page) {
    case PageFirst:
    case PageBackupFile:
        next = true;
        break;
    case PageDestDir:
        // Example: FTP checked, a host set and an empty directory field enable Next. With cloud
        // checked, a remote path is needed whatever the host.
        next = destValid || (cloud ? !FCloudRemote.isEmpty() : ftp && !FIdFTPWizard->Host().isEmpty());
        break;
    case PageSrcFiles:
        next = FSourceList->Count() > 0;
        break;
    case PageIntervall:
        next = intervalValid;
        break;
    case PagePassword:
        next = PasswordsMatch();
        break;
    // The summary page and any unknown index keep Next off.
    default:
        next = false;
    }
    ActionNext->setEnabled(next);
    // A cloud set needs no destination directory: its archive is built in the temporary one.
    const bool cloudValid = cloud && !FCloudRemote.isEmpty();
    // Finish needs a valid directory or a cloud remote, plus a valid interval and matching
    // passwords, on whatever page is shown.
    ButtonFinish->setEnabled((destValid || cloudValid) && intervalValid && PasswordsMatch());

    // The per-row actions need a selected row.
    const bool selected = !ListView1->selectedItems().isEmpty();
    ActionChange->setEnabled(selected);
    ActionEdit->setEnabled(selected);
    ActionDelete->setEnabled(selected);
    // The backup count can be edited only while spanning is off.
    SpinEditMaxNo->setEnabled(!CheckBoxSpan->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{EditDestDir, LabelDestDir, ButtonDestDir, CheckBoxSpan})
        w->setEnabled(!ftp);

    // The summary, rebuilt from scratch.
    QStringList lines;
    // The first summary line names the target: cloud before FTP, and FTP before a local directory.
    if (cloud)
        lines << QStringLiteral("Cloud-Sicherung nach \"%1\"").arg(FCloudRemote);
    else if (ftp)
        lines << QStringLiteral("FTP-Sicherung in Verzeichnis \"%1\" auf \"%2\"")
                     .arg(FFTPDirectory, FIdFTPWizard->Host());
    else
        lines << QStringLiteral("Zielverzeichnis = %1").arg(dest);
    lines << QStringLiteral("vor dem Backup nachfragen = ") + YesNo(CheckBoxBackupQuery->isChecked());
    lines << QStringLiteral("datenträgerübergreifende Sicherung = ") + YesNo(CheckBoxSpan->isChecked());
    lines << QStringLiteral("max. Anzahl Backupdateien = %1").arg(SpinEditMaxNo->Value());
    lines << QStringLiteral("älteste Sicherung updaten = ") + YesNo(CheckBoxUseOldBackup->isChecked());
    lines << QStringLiteral("Unterverzeichnisse mitsichern = ") + YesNo(CheckBoxSubDirs->isChecked());
    // Exclusions appear only when there are any, and the interval only when it is valid.
    if (!FExclude.isEmpty())
        lines << QStringLiteral("Ausschlüsse = %1").arg(CommaText(FExclude));
    if (intervalValid)
        lines << QStringLiteral("Intervall = %1").arg(DescribeInterval(FInterval));
    // Off the password page, a mismatch drops the source line from the summary and shows the
    // mismatch error. On that page, the password line is always written as absent.
    bool complete = true;
    if (page == PagePassword) {
        lines << QStringLiteral("Paßwort = nicht vorhanden");
    } else if (!PasswordsMatch()) {
        complete = false;
    } else {
        lines << (FramePassword->EditPwd2->text().isEmpty() ? QStringLiteral("Paßwort = nicht vorhanden")
                                                            : QStringLiteral("Paßwort = vorhanden"));
    }
    if (complete)
        lines << QStringLiteral("Quellobjekte = %1").arg(CommaText(FSourceList->Strings()));
    MemoSummary->setPlainText(lines.join(QLatin1Char('\n')));
    if (!complete && FServices.Prompts)
        FServices.Prompts->Error(TFramePassword::MismatchText());

    FSourceList->RefreshRows();
    // Pending events run while FUpdating is still set, so any UpdateState they trigger returns at
    // once.
    QCoreApplication::processEvents();
    FUpdating = false;
}

bool TWizardForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the list changes the selected source; it must not also press the default button.
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return and Enter are consumed even when Change is disabled, so from the list they never
        // reach the default button.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (ActionChange->isEnabled())
                ActionChange->trigger();
            return true;
        }
    }
    return TWizardForm::eventFilter(watched, event);
}

void TWizardForm1::PageChanged(int previous, int current)
{
    // Adding the first tab in the constructor emits currentChanged; FReady turns that call into a
    // no-op.
    if (!FReady)
        return;
    if (!NavigatingByButtons() && previous == PagePassword && current != PagePassword && !PasswordsMatch()) {
        // Leaving the password page by its tab needs equal fields.
        if (FServices.Prompts)
            FServices.Prompts->Error(TFramePassword::MismatchText());
        // Switching back emits currentChanged again. That nested PageChanged sees the password
        // page as current and only runs UpdateState.
        PageControl->setCurrentIndex(PagePassword);
        return;
    }
    if (!NavigatingByButtons()) // the buttons run it themselves once the page has changed
        UpdateState();
}

bool TWizardForm1::ExecuteForSet(QWidget *parent, TCustomBackupFile &set, const TWizardServices &services,
                                 const THooks &hooks)
{
    // The timer is off while the wizard runs. Afterwards it is re-enabled only if AutoBackup is
    // set and returns true, whether the wizard returns or throws.
    if (hooks.SetTimerEnabled)
        hooks.SetTimerEnabled(false);
    bool written = false;
    try {
        // The wizard lives only inside the try block, so it is destroyed before the timer is
        // restored.
        TWizardForm1 wizard(services, parent);
        wizard.LoadFromSet(set);
        // hooks.Exec, when given, runs the wizard in place of its own exec().
        const int result = hooks.Exec ? hooks.Exec(wizard) : wizard.exec();
        if (result == QDialog::Accepted) {
            // The set changes only when the wizard is accepted; cancelling leaves it untouched.
            wizard.WriteToSet(set);
            written = true;
        }
    } catch (...) {
        if (hooks.SetTimerEnabled)
            hooks.SetTimerEnabled(hooks.AutoBackup && hooks.AutoBackup());
        if (hooks.UpdateControls)
            hooks.UpdateControls();
        // Rethrows after restoring the timer and the controls, so the caller still sees the error.
        throw;
    }
    if (hooks.SetTimerEnabled)
        hooks.SetTimerEnabled(hooks.AutoBackup && hooks.AutoBackup());
    if (hooks.UpdateControls)
        hooks.UpdateControls();
    return written;
}
