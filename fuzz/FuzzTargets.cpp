/*
 * Feeds arbitrary input bytes to the program's readers of outside data, using plain calls, a
 * scratch file or a loopback socket as each reader needs. Guarded swallows only EQuarvoError, so
 * any other exception escapes to the fuzzer as a finding. Nested Guarded calls let later steps of
 * the same input run after an earlier step throws. The settings target shares one scratch folder
 * across all calls. The FTP reply target plays the input as a server on a thread and joins that
 * thread before returning.
 */
#include "FuzzTargets.h"

#include "ftp/TFTPCertificatePin.h"
#include "ftp/TFTPClient.h"
#include "ftp/TFTPListParser.h"
#include "ftp/TOneTimePassword.h"
#include "platform/EQuarvoError.h"
#include "platform/Windows1252.h"
#include "settings/TBackupFile.h"
#include "settings/TIniFileSave.h"
#include "settings/TIniFileText.h"
#include "settings/TPasswordCipher.h"
#include "settings/TRegistryExport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace QuarvoFuzz {

namespace {

// Copies the raw input into a QByteArray, casting the size to qsizetype.
QByteArray Bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// Every call may fail with a German message; anything else escaping is a finding.
template <typename F> void Guarded(F &&f)
{
    try {
        f();
    } catch (const EQuarvoError &) {
    }
}

const QString &ScratchFolder()
{
    // A function-local static, created on the first call and removed at program exit, so every
    // input reuses the same folder.
    static const QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

} // namespace

void SettingsFile(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = Bytes(data, size);
    // Every edit is called on the const model and its result is dropped, so each edit starts from
    // the unedited input.
    const TIniFileText text(bytes);
    const QStringList sections = text.SectionNames();
    for (const QString &section : sections) {
        for (const TIniFileText::Entry &entry : text.Entries(section)) {
            QString value;
            (void)text.Find(section, entry.Key, &value);
            (void)text.WithValue(section, entry.Key, value + u'x');
            (void)text.WithoutKey(section, entry.Key);
        }
        (void)text.WithoutSection(section);
        (void)text.WithSectionHeader(section, QStringLiteral("Neu"));
    }

    // A fixed name, so each input truncates and overwrites the previous input's file.
    const QString path = ScratchFolder() + QStringLiteral("/Backup.ini");
    QFile file(path);
    // If the file cannot be written, the record and store parts are skipped for this input.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(bytes);
    file.close();
    // A throw from SetFileName or SetNameList ends only the record part; the TIniFileSave part
    // below still runs.
    Guarded([&] {
        TBackupFile record;
        record.SetFileName(path);
        const QStringList sets = record.SetNameList();
        for (const QString &set : sets) {
            // A failed SelectSet is swallowed, and the getters still run on whichever set is
            // selected afterwards.
            Guarded([&] { record.SelectSet(set); });
            (void)record.SourceList();
            (void)record.DestDir();
            (void)record.BackupFilename();
            (void)record.MaxCount();
            (void)record.Priority();
            (void)record.Compression();
            (void)record.Interval();
            (void)record.FTPPort();
            (void)record.FTPFWType();
            // Each of these four getters is wrapped on its own, so a throw from one still lets the
            // next one run.
            Guarded([&] { (void)record.LastBackup(); });
            Guarded([&] { (void)record.Password(); });
            Guarded([&] { (void)record.FTPPassword(); });
            Guarded([&] { (void)record.FTPFWPassword(); });
        }
        (void)record.TempDir();
        (void)record.LogDetail();
    });
    Guarded([&] {
        TIniFileSave store;
        store.SetFileName(path);
        for (const QString &section : sections) {
            // A 256-byte target buffer, with its size passed as an int.
            char block[256];
            // The section names come from the text model, not from the record, so sections that
            // the record does not list as sets are read as well.
            Guarded([&] { store.ReadBinary(section, QStringLiteral("INTERVAL"), block, int(sizeof block)); });
            Guarded([&] { (void)store.ReadDateTime(section, QStringLiteral("LASTBACKUP")); });
        }
    });
    QFile::remove(path);
}

void StoredPassword(const std::uint8_t *data, std::size_t size)
{
    // The input bytes are decoded as Windows-1252 text before deciphering.
    const QString text = Windows1252::Decode(Bytes(data, size));
    // Each pass count from 1 to 5 is guarded separately, so one that throws does not stop the
    // higher counts.
    for (int passes = 1; passes <= 5; ++passes)
        Guarded([&] { (void)TPasswordCipher::Decipher(text, passes); });
    Guarded([&] { (void)TPasswordCipher::Base64Decode(text); });
}

void CertificatePin(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = Bytes(data, size);
    // The same bytes serve both as a UTF-8 fingerprint text and, below, as certificate data.
    const QString text = QString::fromUtf8(bytes);
    (void)TFTPCertificatePin::Readable(text);
    for (const QSsl::EncodingFormat format : {QSsl::Pem, QSsl::Der}) {
        const QSslCertificate certificate(bytes, format);
        // Input that does not parse in this format is skipped, so only real certificates reach
        // Describe and Check.
        if (certificate.isNull())
            continue;
        (void)TFTPCertificatePin::Describe(certificate);
        TFTPCertificatePin pin;
        pin.Pinned = text;
        // The certificate is checked against a pin equal to the input text itself.
        Guarded([&] { pin.Check({certificate}, QStringLiteral("127.0.0.1")); });
    }
}

void FtpListing(const std::uint8_t *data, std::size_t size)
{
    // Lines are split on '\n' only, so a '\r' before it stays at the end of each line.
    const QString text = QString::fromUtf8(Bytes(data, size));
    (void)TFTPListParser::Parse(text.split(QLatin1Char('\n')));
}

void FtpReplies(const std::uint8_t *data, std::size_t size)
{
    const QByteArray script = Bytes(data, size);
    // The one-time-password challenge search runs on a Latin-1 reading of the script before any
    // network work.
    TOneTimePassword::TChallenge challenge;
    (void)TOneTimePassword::FindChallenge(QString::fromLatin1(script), challenge);

    // A peer on 127.0.0.1 that says the input, then closes its side and listens until the client leaves.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    // The zeroed struct leaves the port at 0, so bind picks a free port; getsockname then writes
    // that port back into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Any failure closes the listener and returns before the peer thread exists.
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(listener);
        return;
    }
    std::thread peer([listener, &script] {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            return;
        qsizetype sent = 0;
        while (sent < script.size()) {
            // The loop resends the rest after a partial send. MSG_NOSIGNAL makes a client that has
            // already left produce an error instead of SIGPIPE.
            const ssize_t n = ::send(connection, script.constData() + sent, size_t(script.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        ::shutdown(connection, SHUT_WR);
        char sink[4096];
        // Reads and discards until the client closes or an error occurs, so the client's commands
        // never meet a closed peer while it is still connected.
        while (::recv(connection, sink, sizeof sink, 0) > 0) {
        }
        ::close(connection);
    });

    {
        // The inner block destroys the client before the listener is shut down.
        TFTPClient client;
        client.SetHost(QStringLiteral("127.0.0.1"));
        client.SetPort(ntohs(address.sin_port));
        client.SetUsername(QStringLiteral("backup"));
        client.SetPassword(QStringLiteral("geheim"));
        // Bounded connect and reply waits keep an input that never answers from stalling the run.
        client.SetConnectTimeout(2000);
        client.SetReplyTimeout(2000);
        Guarded([&] {
            // Connect stands outside the inner guards: if it throws, none of the commands below
            // run.
            client.Connect();
            Guarded([&] { client.ChangeDirectory(QStringLiteral("Sicherungen")); });
            Guarded([&] { (void)client.CurrentDirectory(); });
            Guarded([&] { (void)client.Size(QStringLiteral("B0000.zip")); });
            Guarded([&] { client.RenameRemoteFile(QStringLiteral("B0000.zip"), QStringLiteral("B0000.zip#")); });
            Guarded([&] { client.DeleteRemoteFile(QStringLiteral("B0000.zip")); });
            Guarded([&] { client.SendNoop(); });
        });
        client.Disconnect();
    }
    // Closing the listener also ends a peer that never saw the client connect.
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    peer.join();
}

void RegistryFile(const std::uint8_t *data, std::size_t size)
{
    TRegistryExport registry;
    // Input that the registry parser rejects ends the target here.
    if (!registry.Parse(Bytes(data, size)))
        return;
    const QString key = QStringLiteral("Software\\Quarvo\\Quarvo Backup\\1.2");
    (void)registry.HasMachineKey(key);
    // The list includes an empty name, so a lookup with an empty value name is exercised too.
    for (const char *name : {"SRCDIRS", "DESTDIR", "INTERVAL", "LASTBACKUP", "Password", ""})
        (void)registry.MachineValue(key, QString::fromLatin1(name));
}

} // namespace QuarvoFuzz
