/*
 * Edits a set's command lines for before and after the backup, the flag that lets a failing
 * pre-command stop the backup, and the timeout per command. ExecuteForSet loads the set into the
 * fields, runs the dialog, and writes back only on acceptance. Before closing, OK checks that each
 * line splits into words with the same splitter the run uses, so a line that would fail later is
 * caught here.
 */
#include "ui/dialogs/TCommandsDlg.h"

#include "engine/TRunCommands.h"
#include "platform/EQuarvoError.h"
#include "platform/TUserPrompts.h"
#include "settings/TCustomBackupFile.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// FPrompts is held by reference, so the prompts object must outlive the dialog.
TCommandsDlg::TCommandsDlg(TUserPrompts &prompts, QWidget *parent)
    : QDialog(parent)
    , FPrompts(prompts)
{
    setObjectName(QStringLiteral("CommandsDlg"));
    setWindowTitle(QStringLiteral("Befehle vor und nach dem Backup"));

    auto *intro = new QLabel(
        QStringLiteral("Die Befehle laufen ohne Shell: Die Zeile wird wie in einer Shell in Wörter geteilt "
                       "(Anführungszeichen und \\ gelten), Pipes, Umleitungen und Variablen (|, <, >, $) aber nicht. "
                       "Für mehr rufen Sie bitte ein Skript auf."),
        this);
    intro->setWordWrap(true);

    EditPreCommand = new QLineEdit(this);
    EditPreCommand->setObjectName(QStringLiteral("EditPreCommand"));
    EditPreCommand->setPlaceholderText(QStringLiteral("z. B. /usr/local/bin/datenbank-sichern.sh"));
    CheckBoxPreMustSucceed = new QCheckBox(QStringLiteral("Backup &abbrechen, wenn dieser Befehl fehlschlägt"), this);
    CheckBoxPreMustSucceed->setObjectName(QStringLiteral("CheckBoxPreMustSucceed"));
    EditPostCommand = new QLineEdit(this);
    EditPostCommand->setObjectName(QStringLiteral("EditPostCommand"));
    EditPostCommand->setPlaceholderText(QStringLiteral("z. B. ~/bin/bericht.sh"));
    auto *post = new QLabel(
        QStringLiteral("Der Befehl nach dem Backup läuft nach jedem Backup, auch einem fehlgeschlagenen oder "
                       "abgebrochenen, und erhält QUARVO_SET, QUARVO_RESULT (0 Erfolg, "
                       "1 Warnungen, 2 Fehler, 3 abgebrochen), QUARVO_ARCHIVE und QUARVO_LOG."),
        this);
    post->setWordWrap(true);
    SpinEditTimeout = new QSpinBox(this);
    SpinEditTimeout->setObjectName(QStringLiteral("SpinEditTimeout"));
    // The range runs from one minute to 1440 minutes, one day; the suffix only decorates the
    // number shown.
    SpinEditTimeout->setRange(1, 1440);
    SpinEditTimeout->setSuffix(QStringLiteral(" Minuten"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Befehl &vor dem Backup:"), EditPreCommand);
    // The empty label keeps the check box in the field column, under the pre-command edit.
    form->addRow(QString(), CheckBoxPreMustSucceed);
    form->addRow(QStringLiteral("Befehl &nach dem Backup:"), EditPostCommand);
    form->addRow(QStringLiteral("&Zeitlimit je Befehl:"), SpinEditTimeout);

    auto *buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    CancelBtn = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    HelpBtn = buttons->addButton(QStringLiteral("&Hilfe"), QDialogButtonBox::HelpRole);
    OKBtn->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(post);
    layout->addStretch();
    layout->addWidget(buttons);
    resize(560, 300);

    // OK goes through the command check instead of straight to accept; Cancel rejects without any
    // check.
    connect(OKBtn, &QPushButton::clicked, this, &TCommandsDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The callback is read at click time, so OnHelp may be assigned after construction.
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp(HelpTopic);
    });
}

void TCommandsDlg::LoadFromSet(const TCustomBackupFile &set)
{
    EditPreCommand->setText(set.PreCommand());
    CheckBoxPreMustSucceed->setChecked(set.PreCommandMustSucceed());
    EditPostCommand->setText(set.PostCommand());
    // QSpinBox clamps a stored timeout outside 1 to 1440 to the nearer bound.
    SpinEditTimeout->setValue(set.CommandTimeout());
}

void TCommandsDlg::WriteToSet(TCustomBackupFile &set) const
{
    // Surrounding blanks are dropped before storing; the check in OKBtnClick runs on the untrimmed
    // text.
    set.SetPreCommand(EditPreCommand->text().trimmed());
    set.SetPreCommandMustSucceed(CheckBoxPreMustSucceed->isChecked());
    set.SetPostCommand(EditPostCommand->text().trimmed());
    set.SetCommandTimeout(SpinEditTimeout->value());
}

void TCommandsDlg::OKBtnClick()
{
    // The pre-command is checked first, so when both lines are bad only its error is shown and it
    // gets the focus.
    for (QLineEdit *edit : {EditPreCommand, EditPostCommand}) {
        try {
            // Only whether the split throws matters here; the resulting word list is discarded.
            TRunCommands::SplitCommand(edit->text());
        } catch (const EQuarvoError &e) {
            FPrompts.Error(e.Message());
            edit->setFocus();
            // Returning without accept leaves the dialog open so the user can correct the line.
            return;
        }
    }
    accept();
}

bool TCommandsDlg::ExecuteForSet(QWidget *parent, TCustomBackupFile &record, TUserPrompts &prompts,
                                 const std::function<int(TCommandsDlg &)> &exec)
{
    TCommandsDlg dialog(prompts, parent);
    dialog.LoadFromSet(record);
    // The exec callback replaces the modal loop, letting tests fill the fields and return a result
    // that is compared with Accepted just like exec's.
    const int result = exec ? exec(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    // Writing back happens only after acceptance, so cancelling leaves the record untouched.
    dialog.WriteToSet(record);
    return true;
}
