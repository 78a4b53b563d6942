#pragma once

#include <functional>

class QAbstractSocket;

// Ends an upload's TLS data connection only after the server is done with it.
//
// A TLS 1.3 server sends records of its own after the handshake (session tickets), often only once its loop has
// looked at the connection again. An upload that is handed to the kernel at once and closed straight away is still
// on its way when they arrive; the closed socket answers them with a reset, and the reset throws away whatever of
// the upload the server had not read yet, which the server then takes as the end of a complete file. So the socket
// outlives Qt's close under a second descriptor: the TLS close alert goes out, writing is shut, and whatever the
// server still sends is read until it closes its side or answers on the control connection.
class TDataConnectionClose
{
public:
    // timeoutMs bounds each of the two waits; pump runs between slices of a wait; abandon, when it returns true,
    // ends the waits at once (a cancelled transfer).
    TDataConnectionClose(int timeoutMs, std::function<void()> pump, std::function<bool()> abandon);

    // Closes data, which is connected. Returns true once Qt has sent all it held and the server has closed its side
    // or answered on control (or at once when abandoned); false when the time ran out first.
    bool Close(QAbstractSocket &data, const QAbstractSocket &control) const;

private:
    bool WaitUntilUnconnected(QAbstractSocket &data) const;
    bool DrainUntilServerDone(int descriptor, const QAbstractSocket &control) const;

    int FTimeoutMs;
    std::function<void()> FPump;
    std::function<bool()> FAbandon;
};
