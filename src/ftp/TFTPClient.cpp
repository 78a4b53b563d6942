/*
 * Implements an FTP client, with optional explicit TLS, behind TFTPClient, whose public methods
 * delegate to Private. Private owns the control and data sockets and keeps the last reply as
 * ReplyCode and ReplyLines. Connect resolves the host and connects. It then reads the greeting,
 * secures the control line with AUTH TLS and the certificate pin, logs in using the chosen proxy
 * scheme, picks the name encoding through FEAT, and sets TYPE. Every command runs through
 * SendLine, WriteLine and ReadReply; a transfer additionally opens a passive or active data
 * connection, moves the data and reads the final reply. Each wait is cut into slices of at most
 * PumpSliceMs with Pump between them, and while pumping, public calls other than AbortTransfer are
 * refused. ABOR is written out of turn, and the next command first resynchronises the reply stream
 * with NOOP.
 */
#include "ftp/TFTPClient.h"

#include "ftp/TDataConnectionClose.h"
#include "ftp/TFTPCertificatePin.h"
#include "ftp/TFTPListParser.h"
#include "ftp/TOneTimePassword.h"
#include "platform/EQuarvoError.h"
#include "platform/Windows1252.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QLocale>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <initializer_list>

namespace {

// Longest time a wait on the network goes without letting the caller process its messages.
constexpr int PumpSliceMs = 100;
// Each block is read from the file and fully handed to the socket before the next is read, so
// OnWork reports progress at most once per 32768 bytes.
constexpr qint64 SendBlockSize = 32 * 1024;

// Formats milliseconds as seconds in the user's locale, e.g. 120000 gives "120" and 2500 gives
// "2,5" under a German locale.
QString SecondsText(int ms)
{
    return QLocale().toString(ms / 1000.0);
}

// Error text in the form "Socket Error # <number>" followed by the description on its own line.
EQuarvoError SocketError(int number, const QString &description)
{
    return EQuarvoError(QStringLiteral("Socket Error # %1\n%2").arg(number).arg(description));
}

// The error a failed socket operation raises, with the system's error number where Qt's kind tells it.
EQuarvoError SocketErrorOf(const QAbstractSocket &socket)
{
    // Qt's error kind is mapped onto fixed numbers and texts. Kinds not listed get 10000 plus Qt's
    // enum value, which keeps them distinct and keeps Qt's own description.
    switch (socket.error()) {
    case QAbstractSocket::RemoteHostClosedError:
        return EQuarvoError(QStringLiteral("Connection Closed Gracefully."));
    case QAbstractSocket::ConnectionRefusedError:
        return SocketError(111, QStringLiteral("Connection refused."));
    case QAbstractSocket::HostNotFoundError:
        return SocketError(11001, QStringLiteral("Host not found."));
    case QAbstractSocket::SocketTimeoutError:
        return SocketError(110, QStringLiteral("Connection timed out."));
    case QAbstractSocket::NetworkError:
        return SocketError(101, QStringLiteral("Network is unreachable."));
    case QAbstractSocket::AddressInUseError:
        return SocketError(98, QStringLiteral("Address already in use."));
    case QAbstractSocket::SocketAccessError:
        return SocketError(13, QStringLiteral("Permission denied."));
    default:
        return SocketError(10000 + int(socket.error()), socket.errorString());
    }
}

// Linear search. An empty list never contains a code, which is why Command checks for an empty
// accepted list separately.
bool Contains(std::initializer_list<int> codes, int code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// How names travel in commands, replies and listings. Until the server has been asked (greeting and login),
// commands go out as UTF-8 and replies are read as UTF-8 where they are valid UTF-8.
enum class TNameEncoding { Undecided, Utf8, Windows1252 };

// Once Windows-1252 has been chosen it is always used. Otherwise the line is read as UTF-8, and if
// any byte sequence was invalid the whole line is decoded again as Windows-1252, never only part
// of it.
QString Decode(const QByteArray &bytes, TNameEncoding encoding)
{
    if (encoding == TNameEncoding::Windows1252)
        return Windows1252::Decode(bytes);
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter))
        text = Windows1252::Decode(bytes); // not UTF-8 after all: older names on the server, or a greeting
    return text;
}

// Where the received bytes of a transfer go, and where the sent ones come from.
struct TDataSink
{
    // Either pointer may be null. Receive writes each block to both sinks when both are set, and
    // Send reads only from Device.
    QIODevice *Device = nullptr;  // file for RETR and STOR
    // Receives raw bytes; ListDirectory decodes them only after the whole listing has arrived.
    QByteArray *Buffer = nullptr; // listing text
};

// Accepts the server's data connections of active mode as sockets that can speak TLS (as its client, like every
// data connection of FTP over TLS).
class TSecureListener final : public QTcpServer
{
protected:
    // The accepted descriptor is wrapped in a QSslSocket so that SecureData can run the client
    // handshake on it. The socket is parented to the listener until AcceptActive takes it over; if
    // the descriptor cannot be adopted, the socket is deleted and the connection is dropped.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (socket->setSocketDescriptor(descriptor))
            addPendingConnection(socket);
        else
            delete socket;
    }
};

} // namespace

// Holds all connection state of one TFTPClient. q is used only to reach the public callbacks and
// FtpHost.
struct TFTPClient::Private
{
    explicit Private(TFTPClient &owner)
        : q(owner)
    {}

    TFTPClient &q;
    QString Host;
    int Port = 21;
    QString Username;
    QString Password;
    bool Passive = false;
    TFTPProxySettings Proxy;
    TFTPTransferType Type = ftBinary;
    // Bounds each TCP connect and each TLS handshake, in milliseconds.
    int ConnectTimeout = 30000;
    // Bounds each wait for a reply line, each flush, and each stretch of a data transfer without
    // progress, in milliseconds.
    int ReplyTimeout = 120000;
    bool UseTLS = false;
    TFTPCertificatePin Pin;
    // Of the connection up now: whether it is encrypted, the name its certificate was checked for, and the
    // certificate every data connection must show too.
    bool Encrypted = false;
    // The name actually dialled, which is the proxy host when Connect goes through a firewall. It
    // is used both as the verify name and as the host given to the pin check.
    QString TLSHost;
    QSslCertificate ServerCertificate;

    // Created anew by each Connect through CreateSocket, so a change of UseTLS takes effect only
    // there.
    std::unique_ptr<QTcpSocket> Control;
    std::unique_ptr<QTcpSocket> Data;
    std::unique_ptr<QTcpServer> Listener;
    // Set once the TCP connection stands, before the greeting is read, so that ReadReply's
    // RequireConnected passes during login.
    bool Connected = false;
    // Set by AbortTransfer and cleared at the start of each Transfer. Every wait loop of a
    // transfer checks it and ends early.
    bool AbortRequested = false;
    // Result of the last transfer: true when it was cancelled, or when an abort was requested but
    // the server still reported success.
    bool LastAborted = false;
    int AborPending = 0; // ABOR commands whose reply has not been read yet
    TNameEncoding Encoding = TNameEncoding::Undecided;

    // The text of each line of the last reply, without the code. Command failures throw with these
    // lines as the message.
    QStringList ReplyLines;
    int ReplyCode = 0;
    TFTPListEntries Entries;

    void Status(TFTPStatus status, const QString &text)
    {
        if (q.OnStatus)
            q.OnStatus(status, text);
    }
    void Trace(const QString &line)
    {
        if (q.OnTrace)
            q.OnTrace(line);
    }
    // While the client waits, the window's messages are processed; whatever starts there must not use the client
    // too (a scheduled run while the file manager transfers): its commands would interleave with the waiting one's.
    bool Pumping = false;
    // Re-entry guard: a message processed inside ProcessMessages that leads back here does not
    // pump again. TEnd clears the flag even when ProcessMessages throws.
    void Pump()
    {
        if (!q.ProcessMessages || Pumping)
            return;
        Pumping = true;
        struct TEnd
        {
            bool &Flag;
            ~TEnd() { Flag = false; }
        } end{Pumping};
        q.ProcessMessages();
    }
    // Called first by the public methods. It throws while messages are being processed from inside
    // a wait, so a second user's commands cannot slip between a command and its reply.
    void RefuseNested() const
    {
        if (Pumping)
            throw EQuarvoError(QStringLiteral("Die FTP-Verbindung wird gerade für eine andere Übertragung benutzt. "
                                              "Bitte versuchen Sie es später noch einmal."));
    }

    // Unlike RequireConnected, this also checks the socket's live state, so it turns false as soon
    // as the server drops the line.
    bool IsConnected() const { return Connected && Control && Control->state() == QAbstractSocket::ConnectedState; }

    void RequireConnected() const
    {
        if (!Connected || !Control)
            throw EQuarvoError(QStringLiteral("Not connected."));
    }

    // Length of the next wait slice: what is left of the timeout, clamped to 1..100 ms. With
    // timeoutMs 30000 and 29950 elapsed it gives 50; once past the timeout it gives 1, so the
    // caller's own timeout check is what ends the loop.
    static int Remaining(const QElapsedTimer &timer, int timeoutMs)
    {
        return int(std::clamp<qint64>(timeoutMs - timer.elapsed(), 1, PumpSliceMs));
    }

    // Closes everything; reports the two disconnect states when a connection was up.
    void CloseConnection()
    {
        // Status events go out only for a connection that was up. Data, listener and control are
        // aborted rather than closed gracefully, and the objects stay allocated until the next
        // Connect replaces them.
        const bool wasConnected = Connected;
        if (wasConnected)
            Status(hsDisconnecting, QStringLiteral("Disconnecting."));
        Connected = false;
        Encrypted = false;
        AborPending = 0;
        if (Data)
            Data->abort();
        if (Listener)
            Listener->close();
        if (Control)
            Control->abort();
        if (wasConnected)
            Status(hsDisconnected, QStringLiteral("Disconnected."));
    }

    // Qt reports UnknownSocketError when no specific error was recorded; that case is reported as
    // a graceful close by the server.
    [[noreturn]] void ControlLost()
    {
        EQuarvoError error = Control ? SocketErrorOf(*Control) : EQuarvoError(QStringLiteral("Not connected."));
        if (Control && Control->error() == QAbstractSocket::UnknownSocketError)
            error = EQuarvoError(QStringLiteral("Connection Closed Gracefully."));
        CloseConnection();
        throw error;
    }

    [[noreturn]] void ReplyTimedOut()
    {
        CloseConnection();
        throw EQuarvoError(QStringLiteral("Der FTP-Server hat nicht innerhalb von %1 Sekunden geantwortet "
                                          "(Zeitüberschreitung).")
                               .arg(SecondsText(ReplyTimeout)));
    }

    [[noreturn]] void DataStalled()
    {
        CloseConnection();
        throw EQuarvoError(QStringLiteral("Die FTP-Datenübertragung steht seit %1 Sekunden still "
                                          "(Zeitüberschreitung).")
                               .arg(SecondsText(ReplyTimeout)));
    }

    // A complete buffered line is returned before the connection state is checked, so replies that
    // arrived just before the server closed are still read. All trailing CR and LF characters are
    // stripped.
    QString ReadControlLine()
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            RequireConnected();
            if (Control->canReadLine()) {
                QByteArray line = Control->readLine();
                while (line.endsWith('\n') || line.endsWith('\r'))
                    line.chop(1);
                return Decode(line, Encoding);
            }
            if (Control->state() != QAbstractSocket::ConnectedState)
                ControlLost();
            if (timer.elapsed() >= ReplyTimeout)
                ReplyTimedOut();
            Control->waitForReadyRead(Remaining(timer, ReplyTimeout));
            Pump();
        }
    }

    // The first three characters must form a number, otherwise the connection is closed. "NNN-"
    // starts a multi-line reply that ends at "NNN " or a bare "NNN". For "230-Hi", " note", "230
    // Done" the lines become "Hi", " note", "Done": middle lines without the "230-" prefix are
    // kept whole.
    int ReadReply()
    {
        QString line = ReadControlLine();
        Trace(QStringLiteral("< ") + line);
        bool ok = false;
        const int code = line.left(3).toInt(&ok);
        if (!ok || line.size() < 3) {
            CloseConnection();
            throw EQuarvoError(QStringLiteral("Ungültige Antwort des FTP-Servers: %1").arg(line));
        }
        QStringList lines{line.mid(4)};
        if (line.size() > 3 && line.at(3) == QLatin1Char('-')) {
            const QString last = line.left(3) + QLatin1Char(' ');
            for (;;) {
                line = ReadControlLine();
                Trace(QStringLiteral("< ") + line);
                if (line.startsWith(last) || line == last.trimmed()) {
                    lines << line.mid(4);
                    break;
                }
                lines << (line.startsWith(last.left(3) + QLatin1Char('-')) ? line.mid(4) : line);
            }
        }
        ReplyCode = code;
        ReplyLines = lines;
        return code;
    }

    // Waits until Qt has handed all buffered bytes to the system. A lost connection returns
    // silently here; a timeout closes the whole connection.
    void Flush(QAbstractSocket &socket)
    {
        QElapsedTimer timer;
        timer.start();
        while (socket.bytesToWrite() > 0) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                return; // the reply wait reports the loss
            if (timer.elapsed() >= ReplyTimeout)
                ReplyTimedOut();
            socket.waitForBytesWritten(Remaining(timer, ReplyTimeout));
        }
    }

    // After an ABOR whose reply nobody read, a NOOP marks where the replies of later commands begin.
    void SyncAfterAbort()
    {
        const int pending = AborPending;
        AborPending = 0;
        WriteLine(QStringLiteral("NOOP"));
        for (int read = 0;; ++read) {
            const int code = ReadReply();
            if (code == 200)
                return;
            if (read >= pending && !Contains({225, 226, 426, 450, 451}, code))
                return;
        }
    }

    // A name the server's code page cannot hold is refused before anything is sent: a "?" in its place could
    // name another file.
    QByteArray CommandBytes(const QString &command) const
    {
        if (Encoding != TNameEncoding::Windows1252)
            return command.toUtf8();
        const qsizetype bad = Windows1252::FirstUnencodable(command);
        if (bad >= 0) {
            const QString name = command.mid(command.indexOf(QLatin1Char(' ')) + 1);
            throw EQuarvoError(QStringLiteral("Der Name %1 enthält das Zeichen %2, das der FTP-Server nicht "
                                              "darstellen kann (er verwendet Windows-1252 statt UTF-8).")
                                   .arg(name, command.mid(bad, command.at(bad).isHighSurrogate() ? 2 : 1)));
        }
        return Windows1252::Encode(command);
    }

    // Only the trace is masked: any line starting with "PASS " appears as "PASS ***", while PASV
    // is shown as it is. The line is flushed before the reply is read.
    void WriteLine(const QString &command)
    {
        Trace(QStringLiteral("> ") +
              (command.startsWith(QLatin1String("PASS ")) ? QStringLiteral("PASS ***") : command));
        Control->write(CommandBytes(command) + "\r\n");
        Flush(*Control);
    }

    // An ABOR whose reply is still outstanding is resolved first, so the next ReadReply belongs to
    // this command.
    void SendLine(const QString &command)
    {
        RequireConnected();
        if (AborPending > 0)
            SyncAfterAbort();
        WriteLine(command);
    }

    // An empty accepted list takes any code. Otherwise an unexpected code throws with the reply
    // text, but the connection stays open.
    int Command(const QString &command, std::initializer_list<int> accepted)
    {
        SendLine(command);
        const int code = ReadReply();
        if (accepted.size() > 0 && !Contains(accepted, code))
            throw EQuarvoError(ReplyLines.join(QLatin1Char('\n')));
        return code;
    }

    // Login building blocks
    QString PasswordArgument(const QString &password) const
    {
        TOneTimePassword::TChallenge challenge;
        if (TOneTimePassword::FindChallenge(ReplyLines.join(QLatin1Char('\n')), challenge))
            return TOneTimePassword::Response(challenge, password);
        return password;
    }

    // Skipped without a proxy user name. A 230 answer to USER means the firewall needs no
    // password.
    void FirewallLogin()
    {
        if (Proxy.UserName.isEmpty())
            return;
        if (Command(QStringLiteral("USER ") + Proxy.UserName, {230, 331}) == 331)
            Command(QStringLiteral("PASS ") + Proxy.Password, {230});
    }

    void AccountLogin(const QString &user)
    {
        if (Command(QStringLiteral("USER ") + user, {230, 232, 331}) == 331)
            Command(QStringLiteral("PASS ") + PasswordArgument(Password), {230});
    }

    // ftpHost carries the port whenever it is not 21, e.g. "host:2121", so the proxy learns both.
    // Replies to SITE and OPEN are accepted whatever their code.
    void Login()
    {
        const QString ftpHost = q.FtpHost();
        switch (Proxy.ProxyType) {
        case fpcmNone:
            AccountLogin(Username);
            break;
        case fpcmUserSite:
            FirewallLogin();
            AccountLogin(Username + QLatin1Char('@') + ftpHost);
            break;
        case fpcmSite:
            FirewallLogin();
            Command(QStringLiteral("SITE ") + ftpHost, {});
            AccountLogin(Username);
            break;
        case fpcmOpen:
            FirewallLogin();
            Command(QStringLiteral("OPEN ") + ftpHost, {});
            AccountLogin(Username);
            break;
        case fpcmUserPass:
            // The user, proxy user and host all go into one USER line. PASS then sends the account
            // password, followed by "@" and the proxy password when there is one.
            if (Command(QStringLiteral("USER %1@%2@%3").arg(Username, Proxy.UserName, ftpHost), {230, 232, 331}) ==
                331) {
                const QString password = PasswordArgument(Password);
                Command(QStringLiteral("PASS ") +
                            (Proxy.Password.isEmpty() ? password : password + QLatin1Char('@') + Proxy.Password),
                        {230});
            }
            break;
        case fpcmTransparent:
            FirewallLogin();
            AccountLogin(Username);
            break;
        // The callback performs the whole login itself, using the public interface.
        case fpcmCustomProxy:
            if (!q.OnCustomFTPProxy)
                throw EQuarvoError(QStringLiteral("OnCustomFTPProxy required but not assigned"));
            q.OnCustomFTPProxy(q);
            break;
        default:
            throw EQuarvoError(QStringLiteral("Command not supported."));
        }
    }

    // After the login FEAT tells whether the server takes names in UTF-8 (it announces UTF8). OPTS UTF8 ON
    // switches that on where it is not on already; servers that always speak UTF-8 refuse it (pyftpdlib answers
    // 501), so its answer changes nothing. A server without UTF8, or one that does not know FEAT, gets and sends
    // its names in Windows-1252, the code page of the systems such servers were set up for.
    void ChooseEncoding()
    {
        // Any 2xx reply whose lines include "UTF8", compared case-insensitively and after
        // trimming, selects UTF-8. Until this point Encoding is Undecided, so the login commands
        // went out as UTF-8.
        const int code = Command(QStringLiteral("FEAT"), {});
        const bool utf8 = code / 100 == 2 && std::any_of(ReplyLines.begin(), ReplyLines.end(), [](const QString &line) {
                              return line.trimmed().compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0;
                          });
        if (utf8)
            Command(QStringLiteral("OPTS UTF8 ON"), {});
        Encoding = utf8 ? TNameEncoding::Utf8 : TNameEncoding::Windows1252;
    }

    // A literal address is used as it is. Otherwise the lookup blocks without pumping, and with no
    // address the host-not-found error is raised.
    QHostAddress Resolve(const QString &host)
    {
        QHostAddress address;
        if (address.setAddress(host))
            return address;
        const QHostInfo info = QHostInfo::fromName(host);
        const QList<QHostAddress> addresses = info.addresses();
        if (info.error() != QHostInfo::NoError || addresses.isEmpty())
            throw SocketError(11001, QStringLiteral("Host not found."));
        // PORT and PASV speak IPv4, so an IPv4 address is preferred.
        for (const QHostAddress &candidate : addresses)
            if (candidate.protocol() == QAbstractSocket::IPv4Protocol)
                return candidate;
        return addresses.first();
    }

    // The one place where sockets come into being: with TLS, sockets that can be secured once they are connected.
    std::unique_ptr<QTcpSocket> CreateSocket() const
    {
        // With TLS every socket is a QSslSocket, which is what the static_casts in StartTLS and
        // SecureControl rely on.
        return UseTLS ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
    }

    // Runs the TLS handshake as the client on a connected socket. A data connection resumes the control
    // connection's TLS session, which many servers demand to be sure that the same client opened both.
    void StartTLS(QTcpSocket &plain, bool data)
    {
        // A data connection starts from the control socket's configuration, which carries its TLS
        // session so that it can be resumed. QueryPeer lets the handshake finish with a
        // certificate the system does not trust, so that the pin check can decide afterwards.
        auto &socket = static_cast<QSslSocket &>(plain);
        QSslConfiguration config = data && Control ? static_cast<QSslSocket &>(*Control).sslConfiguration()
                                                   : QSslConfiguration::defaultConfiguration();
        // The certificate is judged by TFTPCertificatePin, which may let the user trust a certificate of its own.
        config.setPeerVerifyMode(QSslSocket::QueryPeer);
        // Turning session persistence off is explicitly disabled here, so the session of the
        // control connection stays available for data connections to resume.
        config.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
        socket.setSslConfiguration(config);
        socket.setPeerVerifyName(TLSHost);
        socket.startClientEncryption();
        QElapsedTimer timer;
        timer.start();
        while (!socket.isEncrypted()) {
            // After a timeout the reason given is "Zeitüberschreitung"; after a lost connection it
            // is the socket's error text. Either way the socket is aborted before the throw.
            if (socket.state() != QAbstractSocket::ConnectedState || timer.elapsed() >= ConnectTimeout) {
                const QString reason = socket.state() == QAbstractSocket::ConnectedState
                                           ? QStringLiteral("Zeitüberschreitung")
                                           : socket.errorString();
                socket.abort();
                throw EQuarvoError(QStringLiteral("Die verschlüsselte Verbindung (TLS) zu %1 ist gescheitert: %2")
                                       .arg(TLSHost, reason));
            }
            socket.waitForEncrypted(Remaining(timer, ConnectTimeout));
            Pump();
        }
    }

    // AUTH TLS straight after the greeting, before anything secret is sent; a server that refuses it gets
    // nothing more, and there is no fall-back to plain text.
    void SecureControl()
    {
        // Any reply other than 234 closes the connection before login, so no credentials ever go
        // out unencrypted.
        SendLine(QStringLiteral("AUTH TLS"));
        if (ReadReply() != 234) {
            const QString reply = ReplyLines.join(QLatin1Char('\n'));
            CloseConnection();
            throw EQuarvoError(
                QStringLiteral("Der FTP-Server %1 bietet keine verschlüsselte Verbindung an (Antwort auf "
                               "AUTH TLS: %2). Benutzername und Passwort wurden nicht gesendet.")
                    .arg(TLSHost, reply));
        }
        StartTLS(*Control, false);
        const QList<QSslCertificate> chain = static_cast<QSslSocket &>(*Control).peerCertificateChain();
        // Check throws when the certificate is refused; Connect's catch then closes the
        // connection. After a successful Check the chain is not empty, which makes chain.first()
        // valid.
        Pin.Check(chain, TLSHost);
        ServerCertificate = chain.first();
        Encrypted = true;
        Status(hsStatusText, QStringLiteral("Verbindung verschlüsselt (TLS)"));
        // PBSZ 0 followed by PROT P makes the server require TLS on every data connection, which
        // SecureData then provides.
        Command(QStringLiteral("PBSZ 0"), {200});
        Command(QStringLiteral("PROT P"), {200});
    }

    void SecureData()
    {
        // The data connection's certificate must equal the control connection's exactly. On a
        // mismatch Transfer's catch aborts the data socket, while the control connection stays up.
        StartTLS(*Data, true);
        // The same server: the same certificate.
        const QSslCertificate certificate = static_cast<QSslSocket &>(*Data).peerCertificate();
        if (certificate != ServerCertificate)
            throw EQuarvoError(QStringLiteral("Die Datenverbindung zu %1 zeigt ein anderes Zertifikat als die "
                                              "Steuerverbindung; sie wurde abgebrochen.")
                                   .arg(TLSHost));
    }

    // Returns early, unconnected, when an abort of a transfer cut the wait short (abortable only).
    void ConnectSocket(QTcpSocket &socket, const QHostAddress &address, int port, bool abortable = false)
    {
        // The abortable flag is set only for passive data connections. On an abort the socket is
        // left still connecting; Transfer sees AbortRequested and CloseData aborts the socket.
        socket.connectToHost(address, quint16(port));
        QElapsedTimer timer;
        timer.start();
        while (socket.state() != QAbstractSocket::ConnectedState) {
            if (abortable && AbortRequested)
                return;
            if (socket.state() == QAbstractSocket::UnconnectedState)
                throw SocketErrorOf(socket);
            if (timer.elapsed() >= ConnectTimeout) {
                socket.abort();
                throw EQuarvoError(QStringLiteral("Keine Verbindung zu %1 (Port %2) innerhalb von %3 Sekunden "
                                                  "(Zeitüberschreitung).")
                                       .arg(address.toString())
                                       .arg(port)
                                       .arg(SecondsText(ConnectTimeout)));
            }
            socket.waitForConnected(Remaining(timer, ConnectTimeout));
            Pump();
        }
    }

    // Data connections
    void OpenPassive()
    {
        // The reply is parsed as six numbers, e.g. "(192,168,1,5,19,137)": the first four form the
        // address and the port is 19*256+137 = 5001. Without parentheses the text after the last
        // space is used. Anything other than exactly six values in 0..255 throws with the reply
        // text.
        Command(QStringLiteral("PASV"), {227});
        const QString first = ReplyLines.value(0);
        const qsizetype open = first.indexOf(QLatin1Char('('));
        const qsizetype close = first.indexOf(QLatin1Char(')'), open + 1);
        QString numbers;
        if (open >= 0 && close > open)
            numbers = first.mid(open + 1, close - open - 1);
        else
            numbers = first.mid(first.lastIndexOf(QLatin1Char(' ')) + 1);
        const QStringList parts = numbers.trimmed().split(QLatin1Char(','));
        QList<int> values;
        for (const QString &part : parts) {
            bool ok = false;
            const int value = part.trimmed().toInt(&ok);
            if (ok && value >= 0 && value <= 255)
                values << value;
        }
        if (parts.size() != 6 || values.size() != 6)
            throw EQuarvoError(ReplyLines.join(QLatin1Char('\n')));
        const QHostAddress address(
            QStringLiteral("%1.%2.%3.%4").arg(values[0]).arg(values[1]).arg(values[2]).arg(values[3]));
        Data = CreateSocket();
        ConnectSocket(*Data, address, values[4] * 256 + values[5], true);
    }

    void OpenActive()
    {
        Listener = UseTLS ? std::make_unique<TSecureListener>() : std::make_unique<QTcpServer>();
        QHostAddress local = Control->localAddress();
        bool isV4 = false;
        const quint32 v4 = local.toIPv4Address(&isV4);
        if (isV4)
            local = QHostAddress(v4);
        if (!Listener->listen(local, 0))
            throw SocketError(98, Listener->errorString());
        const quint32 a = local.toIPv4Address();
        const quint16 port = Listener->serverPort();
        Command(QStringLiteral("PORT %1,%2,%3,%4,%5,%6")
                    .arg(a >> 24)
                    .arg((a >> 16) & 0xFF)
                    .arg((a >> 8) & 0xFF)
                    .arg(a & 0xFF)
                    .arg(port >> 8)
                    .arg(port & 0xFF),
                {200});
    }

    // The server connects only after it has received the command, so this runs after the
    // preliminary reply. The socket is detached from the listener so that only Data owns it, and
    // the listener is closed because one connection serves one transfer.
    void AcceptActive()
    {
        QElapsedTimer timer;
        timer.start();
        while (!Listener->hasPendingConnections()) {
            if (AbortRequested)
                return;
            if (timer.elapsed() >= ReplyTimeout)
                DataStalled();
            Listener->waitForNewConnection(Remaining(timer, ReplyTimeout));
            Pump();
        }
        QTcpSocket *socket = Listener->nextPendingConnection();
        socket->setParent(nullptr);
        Data.reset(socket);
        Listener->close();
    }

    // Buffered data is drained before the connection state is checked, so bytes that arrived
    // before the server closed are kept. The idle timer restarts with every block, so only
    // ReplyTimeout without any bytes counts as a stall. A short file write throws.
    void Receive(TWorkMode mode, TDataSink sink)
    {
        qint64 count = 0;
        QElapsedTimer idle;
        idle.start();
        for (;;) {
            if (AbortRequested)
                return;
            const QByteArray block = Data->readAll();
            if (!block.isEmpty()) {
                if (sink.Buffer)
                    sink.Buffer->append(block);
                if (sink.Device && sink.Device->write(block) != block.size())
                    throw EQuarvoError(
                        QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(sink.Device->objectName()));
                count += block.size();
                idle.restart();
                if (q.OnWork)
                    q.OnWork(mode, count);
                continue;
            }
            if (Data->state() != QAbstractSocket::ConnectedState)
                return;
            if (idle.elapsed() >= ReplyTimeout)
                DataStalled();
            Data->waitForReadyRead(Remaining(idle, ReplyTimeout));
            Pump();
        }
    }

    // The idle timer restarts only when bytesToWrite shrinks. A server that stops reading for
    // ReplyTimeout therefore stalls the transfer, even in the middle of a block. A lost connection
    // or an abort returns without an error.
    void Send(TWorkMode mode, QIODevice &source)
    {
        qint64 count = 0;
        QElapsedTimer idle;
        idle.start();
        for (;;) {
            // The server may drop the data line between two blocks; writing to a closed
            // socket only earns a Qt warning, the short count is reported by the caller.
            if (AbortRequested || Data->state() != QAbstractSocket::ConnectedState)
                return;
            const QByteArray block = source.read(SendBlockSize);
            if (block.isEmpty())
                break;
            Data->write(block);
            qint64 pending = Data->bytesToWrite();
            while (pending > 0) {
                if (AbortRequested || Data->state() != QAbstractSocket::ConnectedState)
                    return;
                if (idle.elapsed() >= ReplyTimeout)
                    DataStalled();
                Data->waitForBytesWritten(Remaining(idle, ReplyTimeout));
                const qint64 now = Data->bytesToWrite();
                if (now < pending)
                    idle.restart();
                pending = now;
                Pump();
            }
            count += block.size();
            if (q.OnWork)
                q.OnWork(mode, count);
        }
        // With TLS, the close waits until the server is done with the connection (see
        // TDataConnectionClose); running out of time counts as a stall. Without TLS, the close is
        // waited for up to ReplyTimeout, and running out of time there raises nothing.
        if (UseTLS) {
            const TDataConnectionClose closing(
                ReplyTimeout, [this] { Pump(); }, [this] { return AbortRequested; });
            if (!closing.Close(*Data, *Control))
                DataStalled();
            return;
        }
        Data->disconnectFromHost();
        QElapsedTimer closing;
        closing.start();
        while (Data->state() != QAbstractSocket::UnconnectedState && closing.elapsed() < ReplyTimeout &&
               !AbortRequested) {
            Data->waitForDisconnected(Remaining(closing, ReplyTimeout));
            Pump();
        }
    }

    // Aborts, but keeps the objects; the next OpenPassive or AcceptActive replaces Data.
    void CloseData()
    {
        if (Data)
            Data->abort();
        if (Listener)
            Listener->close();
    }

    // One transfer over a data connection: PASV or PORT, the command, the data, the final reply.
    void Transfer(const QString &command, TWorkMode mode, TDataSink sink, qint64 expected, bool upload)
    {
        // The order is required by FTP: the data port is opened before the command that uses it,
        // the active connection is accepted after the preliminary reply, and the final reply is
        // read only after the data connection has been closed.
        RequireConnected();
        CommandBytes(command); // a name the server cannot take fails before any data connection
        AbortRequested = false;
        LastAborted = false;
        Status(ftpTransfer, QStringLiteral("Starting FTP transfer"));
        try {
            if (Passive)
                OpenPassive();
            else
                OpenActive();
            // The ABOR sent in this case stays counted in AborPending, so the next command first
            // resynchronises with NOOP.
            if (AbortRequested) {
                // Cancelled before the transfer began: the command is never sent.
                CloseData();
                LastAborted = true;
                Status(ftpAborted, QStringLiteral("Transfer aborted"));
                return;
            }
            SendLine(command);
            const int code = ReadReply();
            // Uploads accept the preliminary codes 110, 125 and 150, and downloads and listings
            // accept 125, 150 and 154. Any other code throws, and the catch closes the data
            // connection.
            if (!(upload ? Contains({110, 125, 150}, code) : Contains({125, 150, 154}, code)))
                throw EQuarvoError(ReplyLines.join(QLatin1Char('\n')));
            if (!Passive)
                AcceptActive();
            if (UseTLS && Data && !AbortRequested)
                SecureData();
            if (q.OnWorkBegin)
                q.OnWorkBegin(mode, expected);
            if (!AbortRequested) {
                if (upload)
                    Send(mode, *sink.Device);
                else
                    Receive(mode, sink);
            }
            // Reached only when nothing threw; a failure skips OnWorkEnd and goes straight to the
            // catch.
            if (q.OnWorkEnd)
                q.OnWorkEnd(mode);
        } catch (...) {
            CloseData();
            throw;
        }
        CloseData();
        Status(ftpReady, QStringLiteral("Transfer complete"));
        const int code = ReadReply();
        // 225, 226 and 250 mean success. If an abort was requested but the server finished anyway,
        // LastAborted still reports the abort.
        if (Contains({225, 226, 250}, code)) {
            LastAborted = AbortRequested;
            return;
        }
        // After ABOR the server answers the transfer with 426 or 450 and then answers ABOR itself.
        // That second reply is read here directly, so no NOOP resynchronisation is needed.
        if (AbortRequested && Contains({426, 450}, code)) {
            // The reply to the transfer is followed by the reply to ABOR.
            AborPending = 0;
            if (!Contains({225, 226}, ReadReply()))
                throw EQuarvoError(ReplyLines.join(QLatin1Char('\n')));
            LastAborted = true;
            Status(ftpAborted, QStringLiteral("Transfer aborted"));
            return;
        }
        throw EQuarvoError(ReplyLines.join(QLatin1Char('\n')));
    }
};

TFTPClient::TFTPClient()
    : d(std::make_unique<Private>(*this))
{}

// OnStatus is cleared so that the disconnect status events from CloseConnection are not delivered
// to a receiver that may already be going away.
TFTPClient::~TFTPClient()
{
    // No events from a dying object.
    OnStatus = nullptr;
    if (d->Control)
        d->CloseConnection();
}

QString TFTPClient::Host() const
{
    return d->Host;
}
void TFTPClient::SetHost(const QString &host)
{
    d->RefuseNested();
    d->Host = host;
}
int TFTPClient::Port() const
{
    return d->Port;
}
void TFTPClient::SetPort(int port)
{
    d->RefuseNested();
    d->Port = port;
}
QString TFTPClient::Username() const
{
    return d->Username;
}
void TFTPClient::SetUsername(const QString &user)
{
    d->RefuseNested();
    d->Username = user;
}
QString TFTPClient::Password() const
{
    return d->Password;
}
void TFTPClient::SetPassword(const QString &password)
{
    d->RefuseNested();
    d->Password = password;
}
bool TFTPClient::UseTLS() const
{
    return d->UseTLS;
}

void TFTPClient::SetUseTLS(bool useTLS)
{
    // Unlike most setters it is not refused while pumping. It takes effect at the next Connect,
    // when the sockets are created.
    d->UseTLS = useTLS;
}

TFTPCertificatePin &TFTPClient::CertificatePin()
{
    return d->Pin;
}

const TFTPCertificatePin &TFTPClient::CertificatePin() const
{
    return d->Pin;
}

bool TFTPClient::Encrypted() const
{
    // True only while the connection is actually up and its control line was secured with TLS.
    return d->Encrypted && d->IsConnected();
}

QString TFTPClient::CertificateDescription() const
{
    return d->ServerCertificate.isNull() ? QString() : TFTPCertificatePin::Describe(d->ServerCertificate);
}

bool TFTPClient::Passive() const
{
    return d->Passive;
}
void TFTPClient::SetPassive(bool passive)
{
    d->RefuseNested();
    d->Passive = passive;
}
const TFTPProxySettings &TFTPClient::ProxySettings() const
{
    return d->Proxy;
}
TFTPProxySettings &TFTPClient::ProxySettings()
{
    return d->Proxy;
}
void TFTPClient::SetProxySettings(const TFTPProxySettings &settings)
{
    d->RefuseNested();
    d->Proxy = settings;
}
TFTPTransferType TFTPClient::TransferType() const
{
    return d->Type;
}

// TYPE is sent only when the type changes on a live connection. If the server refuses, Command
// throws and the stored type keeps its old value.
void TFTPClient::SetTransferType(TFTPTransferType type)
{
    d->RefuseNested();
    if (type != d->Type && d->Connected)
        d->Command(type == ftASCII ? QStringLiteral("TYPE A") : QStringLiteral("TYPE I"), {200});
    d->Type = type;
}

QString TFTPClient::FtpHost() const
{
    // Port 21 is omitted; any other port is appended, e.g. host "srv" with port 2121 gives
    // "srv:2121".
    return d->Port == 21 ? d->Host : d->Host + QLatin1Char(':') + QString::number(d->Port);
}

int TFTPClient::ConnectTimeout() const
{
    return d->ConnectTimeout;
}
void TFTPClient::SetConnectTimeout(int ms)
{
    d->ConnectTimeout = ms;
}
int TFTPClient::ReplyTimeout() const
{
    return d->ReplyTimeout;
}
void TFTPClient::SetReplyTimeout(int ms)
{
    d->ReplyTimeout = ms;
}

// An existing connection is closed first. Only a proxy type other than none together with a proxy
// host sends the connection to the firewall; otherwise the server is dialled directly. Any failure
// after the TCP connect closes the connection again before rethrowing.
void TFTPClient::Connect()
{
    d->RefuseNested();
    if (d->Connected)
        Disconnect();
    const bool viaFirewall = d->Proxy.ProxyType != fpcmNone && !d->Proxy.Host.isEmpty();
    const QString host = viaFirewall ? d->Proxy.Host : d->Host;
    const int port = viaFirewall ? d->Proxy.Port : d->Port;

    d->ReplyLines.clear();
    d->ReplyCode = 0;
    d->AborPending = 0;
    // Each new connection starts undecided, so the greeting and login are read and sent as UTF-8
    // until ChooseEncoding has run.
    d->Encoding = TNameEncoding::Undecided;
    d->Status(hsResolving, QStringLiteral("Resolving hostname %1.").arg(host));
    const QHostAddress address = d->Resolve(host);
    d->Status(hsConnecting, QStringLiteral("Connecting to %1.").arg(address.toString()));
    d->Data.reset();
    d->Listener.reset();
    d->Control = d->CreateSocket();
    d->TLSHost = host;
    d->ConnectSocket(*d->Control, address, port);
    d->Connected = true;
    d->Status(hsConnected, QStringLiteral("Connected."));
    try {
        if (d->ReadReply() != 220)
            throw EQuarvoError(d->ReplyLines.join(QLatin1Char('\n')));
        if (d->UseTLS)
            d->SecureControl();
        d->Login();
        d->ChooseEncoding();
        d->Command(d->Type == ftASCII ? QStringLiteral("TYPE A") : QStringLiteral("TYPE I"), {200});
    } catch (...) {
        d->CloseConnection();
        throw;
    }
    d->Status(ftpReady, QStringLiteral("Connection established"));
}

void TFTPClient::Disconnect()
{
    d->RefuseNested();
    if (!d->Connected)
        return;
    d->CloseConnection();
}

bool TFTPClient::IsConnected() const
{
    return d->IsConnected();
}

void TFTPClient::SendNoop()
{
    d->RefuseNested();
    d->Command(QStringLiteral("NOOP"), {200});
}

void TFTPClient::ChangeDirectory(const QString &directory)
{
    d->RefuseNested();
    d->Command(QStringLiteral("CWD ") + directory, {200, 250});
}

QString TFTPClient::CurrentDirectory()
{
    d->RefuseNested();
    d->Command(QStringLiteral("PWD"), {257});
    const QString first = d->ReplyLines.value(0);
    const qsizetype open = first.indexOf(QLatin1Char('"'));
    const qsizetype close = first.indexOf(QLatin1Char('"'), open + 1);
    if (open < 0 || close < 0)
        return first.trimmed();
    return first.mid(open + 1, close - open - 1);
}

void TFTPClient::ListDirectory(QStringList &lines)
{
    d->RefuseNested();
    d->RequireConnected();
    const bool switched = d->Type == ftBinary;
    if (switched)
        d->Command(QStringLiteral("TYPE A"), {200});
    QByteArray text;
    try {
        d->Transfer(QStringLiteral("LIST"), wmRead, TDataSink{nullptr, &text}, 0, false);
    } catch (...) {
        if (switched && d->Connected) {
            try {
                d->Command(QStringLiteral("TYPE I"), {200});
            } catch (...) {
                // the listing's own error is the one to report
            }
        }
        throw;
    }
    if (switched)
        d->Command(QStringLiteral("TYPE I"), {200});
    lines.clear();
    const QStringList raw = Decode(text, d->Encoding).split(QLatin1Char('\n'));
    for (QString line : raw) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lines << line;
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    d->Entries = TFTPListParser::Parse(lines);
}

// An empty remote name falls back to the local file name; if that is empty too, the upload throws.
// The file size is passed to OnWorkBegin as the expected byte count.
void TFTPClient::Upload(const QString &localPath, const QString &remoteName)
{
    d->RefuseNested();
    QString name = remoteName;
    if (name.isEmpty())
        name = QFileInfo(localPath).fileName();
    if (name.isEmpty())
        throw EQuarvoError(QStringLiteral("The destination filename can not be empty"));
    d->RequireConnected();
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw EQuarvoError(QStringLiteral("Die Datei %1 kann nicht geöffnet werden.").arg(localPath));
    d->Transfer(QStringLiteral("STOR ") + name, wmWrite, TDataSink{&file, nullptr}, file.size(), true);
}

// Any existing local file is removed before the transfer starts. The object name carries the path
// into Receive's write-error message.
void TFTPClient::Download(const QString &remoteName, const QString &localPath)
{
    d->RefuseNested();
    d->RequireConnected();
    QFile file(localPath);
    file.setObjectName(localPath);
    if (file.exists())
        file.remove();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EQuarvoError(QStringLiteral("Die Datei %1 kann nicht angelegt werden.").arg(localPath));
    d->Transfer(QStringLiteral("RETR ") + remoteName, wmRead, TDataSink{&file, nullptr}, 0, false);
}

void TFTPClient::DeleteRemoteFile(const QString &name)
{
    d->RefuseNested();
    d->Command(QStringLiteral("DELE ") + name, {250});
}

void TFTPClient::RenameRemoteFile(const QString &oldName, const QString &newName)
{
    d->RefuseNested();
    // The RNTO name is checked before RNFR is sent, so the server is never left holding an RNFR
    // without its RNTO.
    d->CommandBytes(QStringLiteral("RNTO ") + newName); // not half a rename for a name the server cannot take
    d->Command(QStringLiteral("RNFR ") + oldName, {350});
    d->Command(QStringLiteral("RNTO ") + newName, {250});
}

void TFTPClient::MakeDirectory(const QString &name)
{
    d->RefuseNested();
    d->Command(QStringLiteral("MKD ") + name, {257});
}

void TFTPClient::RemoveDirectory(const QString &name)
{
    d->RefuseNested();
    d->Command(QStringLiteral("RMD ") + name, {250});
}

// Any reply other than 213, or a reply text that is not a number, gives -1 instead of an error.
qint64 TFTPClient::Size(const QString &name)
{
    d->RefuseNested();
    if (d->Command(QStringLiteral("SIZE ") + name, {}) != 213)
        return -1;
    bool ok = false;
    const qint64 size = d->ReplyLines.value(0).trimmed().toLongLong(&ok);
    return ok ? size : -1;
}

// This method deliberately does not refuse nested calls, so it works from inside a pumped wait.
// ABOR goes straight to the socket, bypassing SendLine and its resynchronisation. AborPending
// counts replies still owed, and aborting Data ends the waits in Receive and Send.
void TFTPClient::AbortTransfer()
{
    if (!d->IsConnected())
        return;
    d->Trace(QStringLiteral("> ABOR"));
    d->Control->write("ABOR\r\n");
    d->Control->flush();
    ++d->AborPending;
    d->AbortRequested = true;
    if (d->Data)
        d->Data->abort();
}

bool TFTPClient::LastTransferAborted() const
{
    return d->LastAborted;
}

const TFTPListEntries &TFTPClient::Entries() const
{
    return d->Entries;
}

QString TFTPClient::LastReplyText() const
{
    return d->ReplyLines.join(QLatin1Char('\n'));
}

int TFTPClient::LastReplyCode() const
{
    return d->ReplyCode;
}

// Sends the line as given and returns whatever code comes back; LastReplyText holds the reply.
int TFTPClient::SendCmd(const QString &command)
{
    d->RefuseNested();
    return d->Command(command, {});
}
