#pragma once

#include "platform/TClock.h"
#include "platform/TUserPrompts.h"
#include "ui/common/TFileDialogs.h"

#include <QApplication>
#include <QList>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace DialogTest {

// Records every message and answers with Answer where the prompt offers it.
class TRecordingPrompts final : public TUserPrompts
{
public:
    TPromptResult Answer = pbOK;
    QList<TPrompt> Shown;
    TPromptResult Show(const TPrompt &prompt) override
    {
        Shown.append(prompt);
        return prompt.Buttons & Answer ? Answer : prompt.SafeAnswer;
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const TPrompt &p : Shown)
            texts << p.Text;
        return texts;
    }
};

class TFixedClock final : public TClock
{
public:
    explicit TFixedClock(TDateTime now)
        : FNow(now)
    {}
    TDateTime Now() const override { return FNow; }

private:
    TDateTime FNow;
};

// Answers the open and save dialogs with prepared names and records what they were asked.
class TScriptedFileDialogs final : public TFileDialogs
{
public:
    QString OpenAnswer;
    QString SaveAnswer;
    QString AskedFolder;
    QString AskedFilter;
    QString AskedProposal;
    QString AskedExtension;
    QString OpenFileName(QWidget *, const QString &folder, const QString &filter) override
    {
        AskedFolder = folder;
        AskedFilter = filter;
        return OpenAnswer;
    }
    QString SaveFileName(QWidget *, const QString &proposed, const QString &filter,
                         const QString &defaultExtension) override
    {
        AskedProposal = proposed;
        AskedFilter = filter;
        AskedExtension = defaultExtension;
        return SaveAnswer;
    }
};

// Shows a window and makes it the active one, as the user's click would.
inline bool Activate(QWidget &window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace DialogTest
