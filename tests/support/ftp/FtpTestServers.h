#pragma once

// FTP peers for tests, each a separate process on 127.0.0.1 at a free port, started and stopped within bounded time:
// PyFtpServer is a real server (pyftpdlib) over a folder; ScriptedFtpServer answers from a script and records the
// commands it received.

#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <memory>

namespace QuarvoTest {

inline QString SystemPython()
{
    // Debian's interpreter; the one first on PATH may lack pyftpdlib.
    return QStringLiteral("/usr/bin/python3");
}

// Starts a helper script and reads the "PORT <n>" line it prints once it listens. Returns 0 on failure.
inline int StartPortPrinter(QProcess &process, const QStringList &arguments)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(SystemPython(), arguments);
    if (!process.waitForStarted(10000))
        return 0;
    QByteArray out;
    for (int i = 0; i < 100 && !out.contains('\n'); ++i) {
        if (!process.waitForReadyRead(100) && process.state() == QProcess::NotRunning)
            break;
        out += process.readAllStandardOutput();
    }
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (!line.startsWith("PORT "))
        return 0;
    return line.mid(5).toInt();
}

inline void StopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

class PyFtpServer
{
public:
    // Serves root to the account user / password with pyftpdlib's permission letters (all by default; without
    // "w" STOR is refused, without "f" RNFR). Port() is 0 when the server did not come up.
    PyFtpServer(const QString &root, const QString &user = QStringLiteral("backup"),
                const QString &password = QStringLiteral("geheim"),
                const QString &permissions = QStringLiteral("elradfmwMT"))
    {
        FPort = StartPortPrinter(FProcess, {SourcePath(QStringLiteral("tests/support/ftp/pyftpd_server.py")), root,
                                            user, password, permissions});
    }
    ~PyFtpServer() { StopProcess(FProcess); }
    PyFtpServer(const PyFtpServer &) = delete;
    PyFtpServer &operator=(const PyFtpServer &) = delete;

    int Port() const { return FPort; }
    QString Errors() { return QString::fromUtf8(FProcess.readAllStandardError()); }

private:
    QProcess FProcess;
    int FPort = 0;
};

// A self-signed certificate for 127.0.0.1 with its key, in one PEM file as the server reads it.
inline QString MakeCertificate(const QString &folder, const QString &name)
{
    const QString key = QDir(folder).filePath(name + QStringLiteral(".key"));
    const QString certificate = QDir(folder).filePath(name + QStringLiteral(".crt"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate, QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1/O=Quarvo Test ") + name});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return {};
    QFile both(QDir(folder).filePath(name + QStringLiteral(".pem")));
    QFile c(certificate);
    QFile k(key);
    if (!both.open(QIODevice::WriteOnly) || !c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly))
        return {};
    both.write(c.readAll() + k.readAll());
    return both.fileName();
}

// pyftpdlib over TLS with the certificate (and key) in certFile, or plain FTP that refuses AUTH TLS when certFile
// is empty. Log() gives the commands received and, per data connection, whether its TLS session was resumed.
class TlsFtpServer
{
public:
    // keepBytes >= 0: every stored file is cut to that many bytes, while the upload is still reported complete.
    TlsFtpServer(const QString &root, const QString &certFile, const QString &logFile, int keepBytes = -1)
        : FLogFile(logFile)
    {
        QStringList arguments{SourcePath(QStringLiteral("tests/support/ftp/pyftpd_tls_server.py")),
                              root,
                              QStringLiteral("backup"),
                              QStringLiteral("geheim"),
                              certFile.isEmpty() ? QStringLiteral("-") : certFile,
                              logFile};
        if (keepBytes >= 0)
            arguments << QString::number(keepBytes);
        FPort = StartPortPrinter(FProcess, arguments);
    }
    ~TlsFtpServer() { StopProcess(FProcess); }
    TlsFtpServer(const TlsFtpServer &) = delete;
    TlsFtpServer &operator=(const TlsFtpServer &) = delete;

    int Port() const { return FPort; }
    QString Errors() { return QString::fromUtf8(FProcess.readAllStandardError()); }
    QStringList Log() const
    {
        QFile file(FLogFile);
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   : QStringList();
    }

private:
    QString FLogFile;
    QProcess FProcess;
    int FPort = 0;
};

class ScriptedFtpServer
{
public:
    explicit ScriptedFtpServer(const QJsonArray &steps)
    {
        FScript.open();
        FScript.write(QJsonDocument(steps).toJson());
        FScript.flush();
        FPort = StartPortPrinter(
            FProcess, {SourcePath(QStringLiteral("tests/support/ftp/scripted_ftp_server.py")), FScript.fileName()});
    }
    ~ScriptedFtpServer() { StopProcess(FProcess); }
    ScriptedFtpServer(const ScriptedFtpServer &) = delete;
    ScriptedFtpServer &operator=(const ScriptedFtpServer &) = delete;

    int Port() const { return FPort; }

    // The commands received (and "DATA <n>" for uploads), once the client has left; waits at most 5 seconds.
    QStringList Received()
    {
        ReadToEnd();
        QStringList lines;
        for (const QByteArray &line : FOutput.split('\n')) {
            if (line.startsWith("CMD "))
                lines << QString::fromUtf8(line.mid(4));
            else if (line.startsWith("DATA "))
                lines << QString::fromUtf8(line);
        }
        return lines;
    }

    // The bytes of each command as they came over the wire, once the client has left.
    QList<QByteArray> ReceivedBytes()
    {
        ReadToEnd();
        QList<QByteArray> commands;
        for (const QByteArray &line : FOutput.split('\n')) {
            if (line.startsWith("RAW "))
                commands << QByteArray::fromHex(line.mid(4));
        }
        return commands;
    }

private:
    void ReadToEnd()
    {
        FProcess.waitForFinished(5000);
        FOutput += FProcess.readAllStandardOutput();
    }

    QTemporaryFile FScript;
    QProcess FProcess;
    QByteArray FOutput;
    int FPort = 0;
};

// The steps of a peer's answer to what the client asks after the login: FEAT, and OPTS UTF8 ON where it announces
// UTF8. A peer without UTF8 answers FEAT with its features but not that one.
inline QJsonArray FeatureSteps(bool utf8 = true)
{
    const auto step = [](const char *command, const char *reply) {
        return QJsonObject{{QStringLiteral("expect"), QString::fromLatin1(command)},
                           {QStringLiteral("reply"), QString::fromLatin1(reply)}};
    };
    if (!utf8)
        return {step("FEAT", "211-Features:\n MDTM\n SIZE\n211 End")};
    return {step("FEAT", "211-Features:\n MDTM\n SIZE\n UTF8\n211 End"),
            step("OPTS UTF8 ON", "200 Always in UTF8 mode.")};
}

// A whole session's steps: the greeting and login, what the client asks after the login, the rest.
inline QJsonArray Session(const QJsonArray &login, const QJsonArray &rest, bool utf8 = true)
{
    QJsonArray steps = login;
    for (const QJsonArray &part : {FeatureSteps(utf8), rest}) {
        for (const QJsonValue &step : part)
            steps << step;
    }
    return steps;
}

} // namespace QuarvoTest
