#pragma once

#include "engine/TRunView.h"
#include "platform/TUserPrompts.h"

#include <QString>
#include <cstdio>
#include <functional>

// A backup run on the console: every status row as "hh:nn:ss text" on standard output, the files of a directory
// as one row once the directory is done, and on a terminal a progress line that the next row replaces.
class TConsoleRunView : public TRunView
{
public:
    explicit TConsoleRunView(std::FILE *out = stdout);

    void ClearMessages() override;
    void AddMessage(int kind, const QString &text) override;
    void AddCompressFile(const QString &path) override { AddFile(path, false); }
    void AddTestFile(const QString &path) override { AddFile(path, true); }
    void SetStatusText(const QString &text) override;
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPosition(int position) override;
    void ProcessMessages() override
    {
        if (OnProcessMessages)
            OnProcessMessages();
    }

    // Between units of work, where a run can be cancelled.
    std::function<void()> OnProcessMessages;

private:
    void AddFile(const QString &path, bool test);
    void CloseFileRow();
    void PrintRow(const QString &text);
    void ShowProgress();
    void ClearProgress();

    std::FILE *FOut;
    bool FTerminal;
    bool FProgressShown = false;
    bool FRowOpen = false;
    bool FTestMode = false;
    QString FRowDirectory;
    int FFileCount = 0;
    QString FStatusText;
    int FMinimum = 0;
    int FMaximum = 100;
    int FPosition = 0;
};

// Questions take the answer that risks nothing unless the user allowed everything (--yes); every text goes to
// standard error.
class TConsolePrompts final : public TUserPrompts
{
public:
    explicit TConsolePrompts(bool yes)
        : FYes(yes)
    {}
    TPromptResult Show(const TPrompt &prompt) override;

private:
    bool FYes;
};
