#pragma once

#include "platform/TUserPrompts.h"

#include <QList>

namespace QuarvoTest {

// Records every prompt and answers from a script; when the script is used up, each prompt gets its safe answer.
class TRecordingPrompts final : public TUserPrompts
{
public:
    QList<TPrompt> Shown;
    QList<TPromptResult> Answers;

    TPromptResult Show(const TPrompt &prompt) override
    {
        Shown.append(prompt);
        return Answers.isEmpty() ? prompt.SafeAnswer : Answers.takeFirst();
    }
};

} // namespace QuarvoTest
