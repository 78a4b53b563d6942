#pragma once

#include <QString>

class TFTPClient;

// What the callers of the FTP client need of the FTP status window: attach it to the client in use, show it without
// waiting, set its status line, add detail lines, close it. The window implements it; the console prints the lines.
class TFTPStatusView
{
public:
    virtual ~TFTPStatusView() = default;
    // Subscribes to the client's status and work events; nullptr detaches.
    virtual void AttachClient(TFTPClient *client) { (void)client; }
    virtual void ShowStatus() {}
    virtual void CloseStatus() {}
    virtual void SetStatusText(const QString &text) { (void)text; }
    virtual void AddLine(const QString &text) { (void)text; }
    // Bytes that fill the progress bar; 0 means unknown.
    virtual void SetProgressRange(double bytes) { (void)bytes; }
};
