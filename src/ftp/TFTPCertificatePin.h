#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <functional>

class TUserPrompts;

// Decides whether the certificate an FTP server shows over TLS is trusted: one the system trusts for the host name,
// or the one the user chose to trust for this server (pinned by its SHA-256 fingerprint). An unknown certificate is
// shown to the user, who may trust it; a certificate that differs from the pinned one is always refused, so that a
// server that suddenly shows another certificate cannot read along.
class TFTPCertificatePin
{
public:
    // The pinned fingerprint (hex, as the set's FTPTLSFingerprint holds it); empty: none.
    QString Pinned;
    // Asks about an unknown certificate; without it, nothing unknown is trusted.
    TUserPrompts *Prompts = nullptr;
    // Where the user manages the pin (the settings dialog): a certificate that differs from the pinned one is shown
    // beside the pinned fingerprint, and the user may trust it instead. Everywhere else it is refused.
    bool MayReplace = false;
    // The user chose to trust a certificate: its fingerprint is now Pinned and should be stored.
    std::function<void(const QString &fingerprint)> OnPinned;

    // Checks the server's chain (its own certificate first) for host. Throws EQuarvoError when it is refused.
    void Check(const QList<QSslCertificate> &chain, const QString &host);

    // The SHA-256 fingerprint as stored: 64 lower-case hex digits.
    static QString Fingerprint(const QSslCertificate &certificate);
    // A stored or typed fingerprint in its stored form ("AB:CD ..." and "abcd..." alike); empty when it is none.
    static QString Normalized(const QString &text);
    // The fingerprint as people compare it: upper-case pairs joined by ":".
    static QString Readable(const QString &fingerprint);
    // Subject, issuer, validity and fingerprint, one per line, in German.
    static QString Describe(const QSslCertificate &certificate);

private:
    void Trust(const QString &fingerprint);
};
