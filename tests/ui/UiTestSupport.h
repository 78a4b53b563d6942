/*
 * Test doubles that stand in for platform and dialog services, so UI code runs without real
 * message boxes, file dialogs, clocks, power control or disks. Tests fill each double's public
 * queue or fields before driving the UI, then read back what it recorded: prompts shown, dialog
 * titles and start paths, power-off calls. Scripted answers are used front to back, one per call,
 * so their order must match the order in which the UI asks.
 */
#pragma once

#include "platform/TClock.h"
#include "platform/TDriveTypes.h"
#include "platform/TMountTable.h"
#include "platform/TShutdown.h"
#include "platform/TUserPrompts.h"
#include "ui/common/TUiDialogs.h"

#include <QList>
#include <deque>
#include <optional>

namespace QuarvoUiTest {

// Message boxes answered from a script; every box shown is kept. Unscripted boxes get their safe answer.
class TScriptedPrompts final : public TUserPrompts
{
public:
    TPromptResult Show(const TPrompt &prompt) override
    {
        Shown.push_back(prompt);
        // Once the script runs out, the prompt's own SafeAnswer is returned, so extra prompts do
        // not fail the test.
        if (Answers.empty())
            return prompt.SafeAnswer;
        const TPromptResult answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const TPrompt &p : Shown)
            texts << p.Text;
        return texts;
    }
    std::deque<TPromptResult> Answers;
    QList<TPrompt> Shown;
};

// Folder, file and text dialogs answered from a script; the titles asked are kept. Unscripted ones cancel.
class TScriptedDialogs final : public TUiDialogs
{
public:
    std::optional<QString> SelectDirectory(QWidget *, const QString &title, const QString &start) override
    {
        return Next(title, start);
    }
    std::optional<QString> OpenFile(QWidget *, const QString &title, const QString &start) override
    {
        return Next(title, start);
    }
    std::optional<QString> SaveFile(QWidget *, const QString &title, const QString &start, const QString &) override
    {
        return Next(title, start);
    }
    // The preset text is recorded in Starts in place of a start path.
    std::optional<QString> InputQuery(QWidget *, const QString &title, const QString &, const QString &preset) override
    {
        return Next(title, preset);
    }
    std::optional<QString> Next(const QString &title, const QString &start)
    {
        Titles << title;
        Starts << start;
        if (Answers.empty())
            return std::nullopt;
        // A queued nullopt is used up like any other answer and acts as a cancel; for example,
        // Answers {"/a", nullopt} gives "/a", then a cancel, then a cancel for every later call.
        const bool given = Answers.front().has_value();
        const QString text = given ? *Answers.front() : QString();
        Answers.pop_front();
        return given ? std::optional<QString>(text) : std::nullopt;
    }
    std::deque<std::optional<QString>> Answers;
    QStringList Titles;
    QStringList Starts;
};

class TFixedClock final : public TClock
{
public:
    // Defaults to time zero; tests change Value directly to move time.
    explicit TFixedClock(TDateTime now = 0)
        : Value(now)
    {}
    TDateTime Now() const override { return Value; }
    TDateTime Value;
};

class TRecordingShutdown final : public TShutdown
{
public:
    bool PowerOff() override
    {
        ++Calls;
        return Succeeds;
    }
    int Calls = 0;
    // Set this to false to make PowerOff report failure; Calls still counts the attempt.
    bool Succeeds = true;
};

// Mounts described as data: everything is one fixed disk unless a test adds others.
class TFakeMounts final : public TMountTable
{
public:
    QList<TMountEntry> Entries() const override { return Mounts; }
    QList<TMountEntry> Mounts{{QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1"), false}};
};

} // namespace QuarvoUiTest

#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
