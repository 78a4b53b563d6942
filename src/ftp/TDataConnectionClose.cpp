/*
 * Closes an FTP data connection in two stages. Qt's own disconnect comes first, then a half-close
 * and drain on a duplicate of the socket's descriptor, until the server shows it is done. Each
 * stage waits in slices of at most 100 ms with its own timeoutMs, calls pump after each slice, and
 * stops early when abandon returns true.
 */
#include "ftp/TDataConnectionClose.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int SliceMs = 100;

// Returns the time left, clamped to 1 to 100 ms, so no wait runs a slice past the deadline and
// none has a zero timeout. For example, 250 ms left gives 100, 30 ms gives 30, and overdue gives
// 1.
int Slice(const QElapsedTimer &timer, int timeoutMs)
{
    return int(std::clamp<qint64>(timeoutMs - timer.elapsed(), 1, SliceMs));
}

// Owns the second descriptor of the data socket.
class TDescriptor
{
public:
    explicit TDescriptor(int descriptor)
        : FDescriptor(descriptor)
    {}
    ~TDescriptor()
    {
        if (FDescriptor >= 0)
            ::close(FDescriptor);
    }
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;
    int Get() const { return FDescriptor; }

private:
    int FDescriptor;
};

} // namespace

TDataConnectionClose::TDataConnectionClose(int timeoutMs, std::function<void()> pump, std::function<bool()> abandon)
    : FTimeoutMs(timeoutMs)
    , FPump(std::move(pump))
    , FAbandon(std::move(abandon))
{}

bool TDataConnectionClose::Close(QAbstractSocket &data, const QAbstractSocket &control) const
{
    const qintptr own = data.socketDescriptor();
    // The descriptor is duplicated before disconnecting because Qt closes its own; the copy keeps
    // the socket open for the half-close. With no descriptor, or a failed duplication, kept holds
    // −1.
    const TDescriptor kept(own >= 0 ? ::fcntl(int(own), F_DUPFD_CLOEXEC, 0) : -1);
    // Qt sends the TLS close alert and what it still buffers, then closes its descriptor; the socket stays open.
    data.disconnectFromHost();
    if (!WaitUntilUnconnected(data))
        return false;
    // Without a copy there is nothing to drain, and success is reported.
    if (kept.Get() < 0 || FAbandon())
        return true;
    ::shutdown(kept.Get(), SHUT_WR);
    return DrainUntilServerDone(kept.Get(), control);
}

bool TDataConnectionClose::WaitUntilUnconnected(QAbstractSocket &data) const
{
    QElapsedTimer timer;
    timer.start();
    while (data.state() != QAbstractSocket::UnconnectedState && timer.elapsed() < FTimeoutMs && !FAbandon()) {
        data.waitForDisconnected(Slice(timer, FTimeoutMs));
        FPump();
    }
    // Abandoning counts as success.
    return data.state() == QAbstractSocket::UnconnectedState || FAbandon();
}

bool TDataConnectionClose::DrainUntilServerDone(int descriptor, const QAbstractSocket &control) const
{
    QElapsedTimer timer;
    timer.start();
    std::array<char, 16384> scratch{};
    while (timer.elapsed() < FTimeoutMs && !FAbandon()) {
        // A reply on the control connection comes only after the server has read the data connection to its end.
        if (control.bytesAvailable() > 0)
            return true;
        std::array<pollfd, 2> watched{{{descriptor, POLLIN, 0}, {int(control.socketDescriptor()), POLLIN, 0}}};
        // The control socket is polled only when it has a descriptor; otherwise only the data
        // descriptor is watched.
        const int ready = ::poll(watched.data(), control.socketDescriptor() >= 0 ? 2 : 1, Slice(timer, FTimeoutMs));
        if (ready > 0 && watched[0].revents != 0) {
            const ssize_t read = ::read(descriptor, scratch.data(), scratch.size());
            // End of stream or a hard read error means the server is done with the connection;
            // EINTR and EAGAIN only lead to another round.
            if (read == 0 || (read < 0 && errno != EINTR && errno != EAGAIN))
                return true;
        }
        if (ready > 0 && watched[1].revents != 0)
            return true;
        FPump();
    }
    // A timeout fails unless abandon was asked for.
    return FAbandon();
}
