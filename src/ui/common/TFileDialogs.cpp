/*
 * Turns the program's pipe-separated filters into QFileDialog filters and shows the open and save
 * dialogs with them.
 */
#include "ui/common/TFileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

QString TFileDialogs::QtFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList result;
    // Text and patterns come in pairs, and a trailing text without patterns is dropped.
    // "Registrierungsdateien (*.reg)|*.reg" gives "Registrierungsdateien (*.reg)", and patterns
    // separated by ";" become separated by spaces.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts.at(i);
        QString patterns = parts.at(i + 1);
        patterns.replace(u';', u' ');
        if (patterns == u"*.*")
            patterns = QStringLiteral("*");
        // QFileDialog takes the patterns from the parentheses of the text.
        const qsizetype open = text.lastIndexOf(u'(');
        // The text's own parenthesis is cut off, so the patterns appear once, taken from the
        // pattern part.
        if (open >= 0)
            text = text.left(open).trimmed();
        result << text + QStringLiteral(" (") + patterns + u')';
    }
    return result.join(QStringLiteral(";;"));
}

QString TQtFileDialogs::OpenFileName(QWidget *parent, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, QString(), folder, QtFilter(filter));
}

QString TQtFileDialogs::SaveFileName(QWidget *parent, const QString &proposed, const QString &filter,
                                     const QString &defaultExtension)
{
    QFileDialog dialog(parent, QString(), proposed, QtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultExtension);
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    // Cancelling, or accepting with nothing selected, gives "" as the interface states.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
