/*
 * Implements the restorer's two questions with modal Qt dialogs parented to the widget given at
 * construction. AskOverwrite turns the pressed button and the "for all" box into a
 * TOverwriteChoice. AskPassword returns the entered text, or nothing when the dialog is cancelled.
 */
#include "ui/restore/TRestoreQuestionBox.h"

#include "platform/TUserPrompts.h"

#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

TRestoreQuestionBox::TRestoreQuestionBox(QWidget *parent)
    : FParent(parent)
{}

TOverwriteChoice TRestoreQuestionBox::AskOverwrite(const QString &path)
{
    QMessageBox box(QMessageBox::Warning, PromptCaption(TPromptKind::Confirmation),
                    QStringLiteral("Die Datei %1 existiert bereits.\nWas soll mit ihr geschehen?").arg(path),
                    QMessageBox::NoButton, FParent);
    QPushButton *overwrite = box.addButton(QStringLiteral("Überschreiben"), QMessageBox::DestructiveRole);
    QPushButton *keepBoth = box.addButton(QStringLiteral("Beide behalten"), QMessageBox::AcceptRole);
    QPushButton *skip = box.addButton(QStringLiteral("Überspringen"), QMessageBox::RejectRole);
    // Skip is both the Enter default and the Escape button, so neither key on its own overwrites a
    // file.
    box.setDefaultButton(skip);
    box.setEscapeButton(skip);
    auto *forAll = new QCheckBox(QStringLiteral("Für alle &weiteren Dateien"), &box);
    box.setCheckBox(forAll);
    box.exec();
    TOverwriteChoice choice;
    choice.ForAll = forAll->isChecked();
    // The check box is read after exec() returns. Any button other than overwrite or keep-both,
    // Skip and Escape included, leaves Answer as TOverwriteChoice initialises it.
    if (box.clickedButton() == overwrite)
        choice.Answer = TOverwriteAnswer::Overwrite;
    else if (box.clickedButton() == keepBoth)
        choice.Answer = TOverwriteAnswer::KeepBoth;
    return choice;
}

std::optional<QString> TRestoreQuestionBox::AskPassword(const QString &archive)
{
    bool ok = false;
    const QString password = QInputDialog::getText(
        FParent, QStringLiteral("Kennwort"),
        QStringLiteral("Das gespeicherte Kennwort öffnet das Archiv %1 nicht.\nKennwort:").arg(archive),
        QLineEdit::Password, QString(), &ok);
    // A cancelled dialog yields nullopt. An accepted empty entry still returns an empty string.
    if (!ok)
        return std::nullopt;
    return password;
}
