#pragma once

#include <QString>
#include <QTextStream>
#include <optional>

// Standard input, output and error of the console program, all in UTF-8.
class TConsole
{
public:
    TConsole();
    virtual ~TConsole() = default;

    QTextStream &Out() { return FOut; }
    QTextStream &Err() { return FErr; }

    // One line from standard input without its line break; nothing at the end of the input. With Hidden and a
    // terminal, what is typed is not shown, and Prompt goes to standard error first.
    virtual std::optional<QString> ReadLine(const QString &prompt, bool hidden);

private:
    QTextStream FOut;
    QTextStream FErr;
};
