#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace QuarvoTest {

// "rclone serve webdav" on 127.0.0.1 over a folder, for the lifetime of the object. Start waits until the port
// answers (a bounded number of connection attempts), so a test never races the server's start.
class RcloneWebdavServer
{
public:
    explicit RcloneWebdavServer(QString root)
        : FRoot(std::move(root))
    {}
    ~RcloneWebdavServer() { Stop(); }
    RcloneWebdavServer(const RcloneWebdavServer &) = delete;
    RcloneWebdavServer &operator=(const RcloneWebdavServer &) = delete;

    // A free port the first time; the same port again after Stop.
    bool Start()
    {
        if (FPort == 0) {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0))
                return false;
            FPort = probe.serverPort();
        }
        // A server killed from outside is reaped before the next start.
        if (FProcess.state() != QProcess::NotRunning && !FProcess.waitForFinished(10000))
            return false;
        FProcess.setProgram(QStandardPaths::findExecutable(QStringLiteral("rclone")));
        FProcess.setArguments({QStringLiteral("--config"), QStringLiteral("/dev/null"), QStringLiteral("serve"),
                               QStringLiteral("webdav"), QStringLiteral("--addr"),
                               QStringLiteral("127.0.0.1:%1").arg(FPort), FRoot});
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start();
        if (!FProcess.waitForStarted())
            return false;
        for (int attempt = 0; attempt < 300; ++attempt) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, FPort);
            if (socket.waitForConnected(100))
                return true;
            if (FProcess.waitForFinished(50))
                return false;
        }
        return false;
    }

    void Stop()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.terminate();
        if (!FProcess.waitForFinished(10000))
            FProcess.kill();
        FProcess.waitForFinished(10000);
    }

    quint16 Port() const { return FPort; }
    qint64 Pid() const { return FProcess.processId(); }

private:
    QString FRoot;
    QProcess FProcess;
    quint16 FPort = 0;
};

} // namespace QuarvoTest
