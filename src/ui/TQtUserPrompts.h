#pragma once

#include "platform/TUserPrompts.h"

class QWidget;
class THelpSystem;

// Message boxes of the desktop, with the program's captions and buttons. "&Hilfe" opens the box's help
// topic and keeps the box open.
class TQtUserPrompts final : public TUserPrompts
{
public:
    explicit TQtUserPrompts(THelpSystem *help = nullptr, QWidget *parent = nullptr);
    void SetParent(QWidget *parent) { FParent = parent; }
    TPromptResult Show(const TPrompt &prompt) override;

    static QString Caption(TPromptKind kind);

private:
    THelpSystem *FHelp;
    QWidget *FParent;
};
