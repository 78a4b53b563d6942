#pragma once

#include "platform/TUserPrompts.h"

class QTextStream;

// Nobody can answer at a console run by a script: every message goes to standard error with its caption,
// and every question gets the answer that risks nothing.
class TConsolePrompts final : public TUserPrompts
{
public:
    explicit TConsolePrompts(QTextStream &err);
    TPromptResult Show(const TPrompt &prompt) override;

private:
    QTextStream &FErr;
};
