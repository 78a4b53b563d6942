/*
 * Answers both the closing of the window and the end of the desktop session with the same
 * question. The constructor connects to the application's commitDataRequest when an application
 * object exists. FormCloseQuery lets the program end without asking when the window is invisible
 * or hidden, or when an exit or shutdown was requested. Otherwise "Ja" hides the window and
 * refuses the close, "Nein" allows it, and cancel or any other answer refuses it.
 */
#include "ui/main/TMainSession.h"

#include "platform/TUserPrompts.h"
#include "ui/main/TMainForm.h"

#include <QGuiApplication>
#include <QSessionManager>

TMainSession::TMainSession(TMainForm &form)
    : QObject(&form)
    , FForm(form)
{
    // Without an application object no session hook is made, and only the close query is used.
    if (qApp != nullptr)
        connect(qApp, &QGuiApplication::commitDataRequest, this, &TMainSession::CommitData);
}

bool TMainSession::FormCloseQuery()
{
    if (!FForm.isVisible() || FForm.Hidden() || FForm.ExitRequested() || FForm.ShutdownRequested())
        return true;
    const TPromptResult answer = FForm.Prompts().Show(
        {TPromptKind::Confirmation, QStringLiteral("Soll die Anwendung weiter minimiert ausgeführt werden?"),
         pbYes | pbNo | pbCancel | pbHelp, 207, pbCancel});
    if (answer == pbYes) {
        FForm.Guard([this] { FForm.ActionHidewindowExecute(); });
        return false;
    }
    return answer == pbNo;
}

bool TMainSession::QueryEndSession()
{
    return FormCloseQuery();
}

void TMainSession::CommitData(QSessionManager &manager)
{
    // Only a visible window asks; a hidden one lets the session end.
    if (!FForm.isVisible() || FForm.Hidden()) {
        return;
    }
    if (!manager.allowsInteraction()) {
        return;
    }
    const bool end = QueryEndSession();
    // The interaction is released before cancel is called, as the session manager expects once the
    // question has been answered.
    manager.release();
    if (!end)
        manager.cancel();
}
