/*
 * Wraps the three standard streams and reads input lines byte by byte with getchar, hiding the
 * typing on a terminal when asked.
 */
#include "app/cli/TConsole.h"

#include <cstdio>
#include <termios.h>
#include <unistd.h>

TConsole::TConsole()
    : FOut(stdout)
    , FErr(stderr)
{}

std::optional<QString> TConsole::ReadLine(const QString &prompt, bool hidden)
{
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    bool echoOff = false;
    if (terminal) {
        FErr << prompt << Qt::flush;
        if (hidden && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios quiet = saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // Echo is restored below only if switching it off worked; TCSAFLUSH also discards
            // input received but not yet read.
            echoOff = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    QByteArray line;
    // Any tells an empty line (a lone line break read, empty string returned) from input already
    // at its end (nothing read, nullopt); a last line without a line break is still returned.
    bool any = false;
    for (int c = std::getchar(); c != EOF; c = std::getchar()) {
        any = true;
        if (c == '\n')
            break;
        line += static_cast<char>(c);
    }
    if (echoOff) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        FErr << Qt::endl;
    }
    if (!any)
        return std::nullopt;
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}
