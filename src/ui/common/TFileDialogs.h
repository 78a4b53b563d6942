#pragma once

#include <QString>

class QWidget;

// The standard open and save dialogs, behind an interface so that tests answer them.
// Filters are written as "Text (*.a)|*.a|Text (*.b)|*.b".
class TFileDialogs
{
public:
    virtual ~TFileDialogs() = default;
    // The chosen file, or "" when cancelled.
    virtual QString OpenFileName(QWidget *parent, const QString &folder, const QString &filter) = 0;
    virtual QString SaveFileName(QWidget *parent, const QString &proposed, const QString &filter,
                                 const QString &defaultExtension) = 0;

    // The same filter as QFileDialog reads it. On this platform "*.*" would hide files without an
    // extension, so it becomes "*".
    static QString QtFilter(const QString &filter);
};

// Shows QFileDialog.
class TQtFileDialogs final : public TFileDialogs
{
public:
    QString OpenFileName(QWidget *parent, const QString &folder, const QString &filter) override;
    QString SaveFileName(QWidget *parent, const QString &proposed, const QString &filter,
                         const QString &defaultExtension) override;
};
