#pragma once

#include "platform/TUserPrompts.h"

#include <functional>

class QWidget;

// The prompts of the windowed program: message boxes with the four captions and German buttons.
class TMessageBoxPrompts final : public TUserPrompts
{
public:
    explicit TMessageBoxPrompts(QWidget *parent = nullptr);

    // Shows a help topic when "&Hilfe" is pressed; the box stays open.
    std::function<void(int)> OnHelp;

    TPromptResult Show(const TPrompt &prompt) override;

    static QString Caption(TPromptKind kind);

private:
    QWidget *FParent;
};
