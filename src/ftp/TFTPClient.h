#pragma once

#include "ftp/TFTPListEntry.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>

class TFTPCertificatePin;

// Connection states and phases reported by OnStatus, with their fixed texts:
// "Resolving hostname %s.", "Connecting to %s.", "Connected.", "Disconnecting.", "Disconnected.", free text,
// "Starting FTP transfer", "Connection established" / "Transfer complete", "Transfer aborted".
enum TFTPStatus {
    hsResolving = 0,
    hsConnecting = 1,
    hsConnected = 2,
    hsDisconnecting = 3,
    hsDisconnected = 4,
    hsStatusText = 5,
    ftpTransfer = 6,
    ftpReady = 7,
    ftpAborted = 8,
};

enum TWorkMode { wmRead, wmWrite };

enum TFTPTransferType { ftASCII = 0, ftBinary = 1 };

// Firewall login kinds, stored by number in a set's FTPFWType.
enum TFTPProxyType {
    fpcmNone = 0,
    fpcmUserSite = 1,
    fpcmSite = 2,
    fpcmOpen = 3,
    fpcmUserPass = 4,
    fpcmTransparent = 5,
    fpcmHttpProxyWithFtp = 6,
    fpcmCustomProxy = 7,
};

struct TFTPProxySettings
{
    int ProxyType = fpcmNone; // a TFTPProxyType; any other number is refused at login
    QString Host;
    int Port = 0;
    QString UserName;
    QString Password;
};

// FTP client (RFC 959) with firewall logins. Every operation blocks until it is done and raises EQuarvoError with
// the server's reply text or a socket error text on failure. While it waits on the network it calls ProcessMessages
// at least every 250 ms; AbortTransfer may be called from there (or from a work event) and ends a running transfer.
// Names travel as UTF-8 where the server announces UTF8 after the login, as Windows-1252 otherwise; a name the
// server's code page cannot hold is refused before it is sent.
class TFTPClient
{
public:
    TFTPClient();
    ~TFTPClient();
    TFTPClient(const TFTPClient &) = delete;
    TFTPClient &operator=(const TFTPClient &) = delete;

    // Settings; change them only while disconnected.
    QString Host() const;
    void SetHost(const QString &host);
    int Port() const;
    void SetPort(int port);
    QString Username() const;
    void SetUsername(const QString &user);
    QString Password() const;
    void SetPassword(const QString &password);
    bool Passive() const;
    void SetPassive(bool passive);
    // FTP over TLS (explicit, AUTH TLS): the login and every data connection encrypted, or no connection at all.
    bool UseTLS() const;
    void SetUseTLS(bool useTLS);
    // Which server certificates are trusted, and who is asked about an unknown one.
    TFTPCertificatePin &CertificatePin();
    const TFTPCertificatePin &CertificatePin() const;
    // Whether the connection up now is encrypted, and the server certificate it was checked with (German text;
    // empty before the first TLS connection).
    bool Encrypted() const;
    QString CertificateDescription() const;
    const TFTPProxySettings &ProxySettings() const;
    TFTPProxySettings &ProxySettings();
    void SetProxySettings(const TFTPProxySettings &settings);
    TFTPTransferType TransferType() const;
    // Sends TYPE A or TYPE I at once when connected and the value changes.
    void SetTransferType(TFTPTransferType type);

    // Host, or host:port when the port is not 21; what a firewall is told to connect to.
    QString FtpHost() const;

    // Time-outs in milliseconds: opening a connection, and waiting for a reply or for a stalled data transfer.
    int ConnectTimeout() const;
    void SetConnectTimeout(int ms);
    int ReplyTimeout() const;
    void SetReplyTimeout(int ms);

    // Operations
    void Connect();
    void Disconnect(); // closes the control connection without QUIT; nothing when not connected
    bool IsConnected() const;
    void SendNoop();
    void ChangeDirectory(const QString &directory);
    QString CurrentDirectory();
    // Fills lines with the raw listing of the current directory and replaces Entries().
    void ListDirectory(QStringList &lines);
    void Upload(const QString &localPath, const QString &remoteName);
    void Download(const QString &remoteName, const QString &localPath);
    void DeleteRemoteFile(const QString &name);
    void RenameRemoteFile(const QString &oldName, const QString &newName);
    void MakeDirectory(const QString &name);
    void RemoveDirectory(const QString &name);
    // Size of a remote file by SIZE, or -1 when the server does not answer it with 213.
    qint64 Size(const QString &name);
    // Sends ABOR (its reply is not awaited) and closes the data connection; the blocked transfer call ends.
    void AbortTransfer();
    // Whether the most recent transfer was cut short by AbortTransfer (it may still have ended without an error).
    bool LastTransferAborted() const;

    // The entries of the most recent listing, in listing order.
    const TFTPListEntries &Entries() const;
    // All lines of the most recent reply, each without its code.
    QString LastReplyText() const;
    // The code of the most recent reply, 0 before the first.
    int LastReplyCode() const;

    // Events; each has at most one subscriber.
    std::function<void(TFTPStatus status, const QString &text)> OnStatus;
    std::function<void(TWorkMode mode, qint64 expected)> OnWorkBegin;
    std::function<void(TWorkMode mode, qint64 count)> OnWork;
    std::function<void(TWorkMode mode)> OnWorkEnd;
    // Login for fpcmCustomProxy; without it that kind fails with "OnCustomFTPProxy required but not assigned".
    std::function<void(TFTPClient &client)> OnCustomFTPProxy;
    // Every command sent and every reply line received, for a trace ("> USER x", "< 331 ...").
    std::function<void(const QString &line)> OnTrace;
    // Lets the caller's user interface process pending messages while a call waits.
    std::function<void()> ProcessMessages;

    // For OnCustomFTPProxy handlers: sends a command and returns the reply code.
    int SendCmd(const QString &command);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
