#pragma once

#include "platform/EQuarvoError.h"

// A call of the console program that does not fit its commands; the help hint follows the message.
class TCliUsageError : public EQuarvoError
{
public:
    using EQuarvoError::EQuarvoError;
};
