/*
 * Reads one password line from a terminal with echo turned off, then restores the terminal
 * settings it saved.
 */
#include "app/cli/TCliPasswordLine.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

QString ReadPasswordLine(const QString &question)
{
    if (!isatty(STDIN_FILENO))
        return {};
    std::fprintf(stderr, "%s", question.toLocal8Bit().constData());
    std::fflush(stderr);
    termios saved{};
    // If the settings cannot be read, the line is read with echo left on; only ECHO is cleared, so
    // line editing still works.
    const bool hide = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hide) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (hide)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fprintf(stderr, "\n");
    return QString::fromLocal8Bit(line.c_str());
}
