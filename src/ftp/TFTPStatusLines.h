#pragma once

#include "ftp/TFTPStatusView.h"

#include <QString>
#include <functional>

// The FTP status window as plain lines (for the console program): the client's status texts followed by the server's
// last reply, the caller's lines and status texts, each line handed to Sink. Transfers show no progress here.
class TFTPStatusLines final : public TFTPStatusView
{
public:
    explicit TFTPStatusLines(std::function<void(const QString &line)> sink);
    ~TFTPStatusLines() override;
    TFTPStatusLines(const TFTPStatusLines &) = delete;
    TFTPStatusLines &operator=(const TFTPStatusLines &) = delete;

    void AttachClient(TFTPClient *client) override;
    void SetStatusText(const QString &text) override;
    void AddLine(const QString &text) override;

private:
    void ClientStatus(int status, const QString &text);

    std::function<void(const QString &line)> FSink;
    TFTPClient *FClient = nullptr;
    QString FStatusText;
    QString FLastReply;
};
