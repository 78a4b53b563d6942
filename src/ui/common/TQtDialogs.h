#pragma once

#include "ui/common/TUiDialogs.h"

// The dialogs of the desktop: Qt's folder and file dialogs and a small text prompt.
class TQtDialogs final : public TUiDialogs
{
public:
    std::optional<QString> SelectDirectory(QWidget *parent, const QString &title, const QString &start) override;
    std::optional<QString> OpenFile(QWidget *parent, const QString &title, const QString &start) override;
    std::optional<QString> SaveFile(QWidget *parent, const QString &title, const QString &start,
                                    const QString &filter) override;
    std::optional<QString> InputQuery(QWidget *parent, const QString &title, const QString &prompt,
                                      const QString &preset) override;
};
