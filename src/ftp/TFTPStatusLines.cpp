/*
 * Turns the FTP client's status events into plain lines handed to a sink function. AttachClient
 * puts a lambda capturing this into the client's OnStatus, so the destructor detaches it first.
 * Each event may set a status text, which is passed on only when it changed and is not empty. The
 * event's text follows, then the server's last reply unless it equals the reply already printed.
 */
#include "ftp/TFTPStatusLines.h"

#include "ftp/TFTPClient.h"

#include <QStringList>

TFTPStatusLines::TFTPStatusLines(std::function<void(const QString &line)> sink)
    : FSink(std::move(sink))
{}

TFTPStatusLines::~TFTPStatusLines()
{
    AttachClient(nullptr);
}

void TFTPStatusLines::AttachClient(TFTPClient *client)
{
    if (FClient)
        FClient->OnStatus = nullptr;
    FClient = client;
    if (FClient)
        FClient->OnStatus = [this](TFTPStatus status, const QString &text) { ClientStatus(status, text); };
}

void TFTPStatusLines::SetStatusText(const QString &text)
{
    if (text == FStatusText)
        return;
    FStatusText = text;
    if (!text.isEmpty() && FSink)
        FSink(text);
}

void TFTPStatusLines::AddLine(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // Drops the empty piece after a trailing newline: "a\nb\n" yields "a" and "b".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : lines)
        if (FSink)
            FSink(line);
}

void TFTPStatusLines::ClientStatus(int status, const QString &text)
{
    if (status == ftpTransfer)
        return;
    if (status == hsConnected)
        SetStatusText(QStringLiteral("Verbindung zu %1 hergestellt.").arg(FClient->Host()));
    else if (status == hsDisconnected)
        SetStatusText(QStringLiteral("Verbindung zu %1 beendet.").arg(FClient->Host()));
    else if (status == hsStatusText && FClient->Encrypted())
        SetStatusText(QStringLiteral("Verschlüsselte Verbindung (TLS) zu %1 hergestellt.").arg(FClient->Host()));
    AddLine(text);
    // A window shows the last reply after every state; on a console a reply is printed once.
    const QString reply = FClient->LastReplyText();
    if (reply != FLastReply)
        AddLine(reply);
    FLastReply = reply;
}
