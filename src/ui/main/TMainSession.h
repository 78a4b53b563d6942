#pragma once

#include <QObject>

class QSessionManager;
class TMainForm;

// Whether the program may end: the question when the visible window is closed, and the same question when the
// desktop session ends. A hidden window, a requested exit or shutdown lets the program end without asking.
class TMainSession final : public QObject
{
    Q_OBJECT
public:
    explicit TMainSession(TMainForm &form);

    // True lets the window close and the program end; "Ja" hides the window instead.
    bool FormCloseQuery();
    // The end-of-session query: answered like the close query.
    bool QueryEndSession();

private:
    void CommitData(QSessionManager &manager);

    TMainForm &FForm;
};
