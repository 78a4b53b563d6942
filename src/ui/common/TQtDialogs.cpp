/*
 * Implements the dialog interface with Qt's own dialogs and a hand-built text prompt. Each method
 * turns a cancelled or empty answer into an empty optional, so callers test only whether a value
 * came back. Folder and save names come straight from Qt's static helpers. Opening a file and the
 * text prompt build a dialog object instead, to set options the static helpers lack.
 */
#include "ui/common/TQtDialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::optional<QString> TQtDialogs::SelectDirectory(QWidget *parent, const QString &title, const QString &start)
{
    // Qt returns an empty string when the user cancels, so emptiness stands for "nothing chosen"
    // here.
    const QString dir = QFileDialog::getExistingDirectory(parent, title, start);
    if (dir.isEmpty())
        return std::nullopt;
    return dir;
}

std::optional<QString> TQtDialogs::OpenFile(QWidget *parent, const QString &title, const QString &start)
{
    QFileDialog dialog(parent, title, start, QStringLiteral("Alle Dateien (*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The start path is preselected only when it names an existing file; a folder path just sets
    // the directory shown.
    if (QFileInfo(start).isFile())
        dialog.selectFile(start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // ExistingFile mode allows a single selection, so the first entry is the chosen file.
    const QString file = dialog.selectedFiles().constFirst();
    // Read-only files are refused: a backup with deletion would fail on them later.
    if (!QFileInfo(file).isWritable())
        return std::nullopt;
    return file;
}

std::optional<QString> TQtDialogs::SaveFile(QWidget *parent, const QString &title, const QString &start,
                                            const QString &filter)
{
    const QString file = QFileDialog::getSaveFileName(parent, title, start, filter);
    if (file.isEmpty())
        return std::nullopt;
    return file;
}

std::optional<QString> TQtDialogs::InputQuery(QWidget *parent, const QString &title, const QString &prompt,
                                              const QString &preset)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(prompt, &dialog);
    auto *edit = new QLineEdit(&dialog);
    // The 255 limit is the bound the interface promises for the typed text.
    edit->setMaxLength(255);
    edit->setText(preset);
    edit->setMinimumWidth(320);
    // The buddy lets a mnemonic in the prompt label move focus to the edit.
    label->setBuddy(edit);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    // The widgets are children of the dialog on the stack, so they are destroyed with it after the
    // text is read.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->text();
}
