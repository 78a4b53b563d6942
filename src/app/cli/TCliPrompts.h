#pragma once

#include "platform/TUserPrompts.h"

class QTextStream;

// Nobody can answer at a console run by a script: every message goes to standard error with its caption, and
// every question gets the answer that risks nothing, unless the user allowed everything (--yes: Yes or OK).
class TCliPrompts final : public TUserPrompts
{
public:
    TCliPrompts(QTextStream &err, bool yes);
    TPromptResult Show(const TPrompt &prompt) override;

private:
    QTextStream &FErr;
    bool FYes;
};
