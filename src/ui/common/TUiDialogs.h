#pragma once

#include <QString>
#include <optional>

class QWidget;

// The standard dialogs the windows open: folder, file and a one-line text prompt. The windows reach
// them only through this interface, so tests answer them without a display or a racing timer.
class TUiDialogs
{
public:
    virtual ~TUiDialogs() = default;
    // A folder, or nothing when the user cancels.
    virtual std::optional<QString> SelectDirectory(QWidget *parent, const QString &title, const QString &start) = 0;
    // One existing file (filter "Alle Dateien"), or nothing when the user cancels.
    virtual std::optional<QString> OpenFile(QWidget *parent, const QString &title, const QString &start) = 0;
    // A file name to save to, or nothing when the user cancels.
    virtual std::optional<QString> SaveFile(QWidget *parent, const QString &title, const QString &start,
                                            const QString &filter) = 0;
    // The text typed (at most 255 characters), or nothing when the user cancels.
    virtual std::optional<QString> InputQuery(QWidget *parent, const QString &title, const QString &prompt,
                                              const QString &preset) = 0;

    // The returning form of the prompt: cancelling gives back the preset.
    QString InputBox(QWidget *parent, const QString &title, const QString &prompt, const QString &preset)
    {
        return InputQuery(parent, title, prompt, preset).value_or(preset);
    }
};
