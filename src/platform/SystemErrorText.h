#pragma once

#include <QString>

// The operating system's error texts ("Permission denied", "No space left on device", …) as they appear inside
// messages of Qt, libzip and the C library, put into German for the user. The system gives them in English
// wherever no German system locale is installed; the user reads German everywhere else in the program.
namespace SystemErrorText {

// Text with every system error text it contains in German; the rest stays as it is.
QString German(const QString &text);

} // namespace SystemErrorText
