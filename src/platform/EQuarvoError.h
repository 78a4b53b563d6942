#pragma once

#include <QString>
#include <stdexcept>

// A failure with a German message for the user. Operations that cannot finish raise it;
// whoever started the action shows Message() and ends the action there.
class EQuarvoError : public std::runtime_error
{
public:
    explicit EQuarvoError(const QString &message)
        : std::runtime_error(message.toStdString())
        , FMessage(message)
    {}

    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};
