/*
 * Implements the pin check for an FTP server's TLS certificate. The server's own certificate is
 * hashed with SHA-256 over its DER form and compared with the stored pin. Without a usable pin,
 * Qt's verification of the chain for the host name decides, and a certificate it rejects is put to
 * the user. Fingerprints are stored as 64 lower-case hex digits: Normalized turns typed or
 * displayed forms into that form, Readable turns it back into colon pairs, and Describe builds the
 * German text the prompts show. Every acceptance goes through Trust, which updates Pinned and then
 * notifies OnPinned.
 */
#include "ftp/TFTPCertificatePin.h"

#include "platform/EQuarvoError.h"
#include "platform/TUserPrompts.h"

#include <QDateTime>
#include <QSslError>
#include <QStringList>

#include <nettle/sha2.h>

namespace {

constexpr int HelpTopicFTP = 260;

// Builds "CN=..., O=..., OU=..., L=..., C=..." from the subject or, with issuer set, from the
// issuer. Attributes without values are left out, and several values of one attribute are joined
// by ", ". When no attribute has a value the text is "(ohne Namen)".
QString NameOf(const QSslCertificate &certificate, bool issuer)
{
    QStringList parts;
    const auto attribute = [&](QSslCertificate::SubjectInfo info, const char *label) {
        const QStringList values = issuer ? certificate.issuerInfo(info) : certificate.subjectInfo(info);
        if (!values.isEmpty())
            parts << QStringLiteral("%1=%2").arg(QLatin1String(label), values.join(QStringLiteral(", ")));
    };
    attribute(QSslCertificate::CommonName, "CN");
    attribute(QSslCertificate::Organization, "O");
    attribute(QSslCertificate::OrganizationalUnitName, "OU");
    attribute(QSslCertificate::LocalityName, "L");
    attribute(QSslCertificate::CountryName, "C");
    return parts.isEmpty() ? QStringLiteral("(ohne Namen)") : parts.join(QStringLiteral(", "));
}

QString DateText(const QDateTime &time)
{
    // Converts to local time before formatting, so the validity shown follows the user's time zone
    // as day.month.year hours:minutes.
    return time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

} // namespace

// The hash covers the whole DER encoding of the certificate. The 32-byte digest becomes 64
// lower-case hex characters, which is the form Normalized produces, so the two can be compared
// with ==.
QString TFTPCertificatePin::Fingerprint(const QSslCertificate &certificate)
{
    const QByteArray der = certificate.toDer();
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, static_cast<std::size_t>(der.size()), reinterpret_cast<const uint8_t *>(der.constData()));
    QByteArray digest(SHA256_DIGEST_SIZE, Qt::Uninitialized);
    sha256_digest(&ctx, SHA256_DIGEST_SIZE, reinterpret_cast<uint8_t *>(digest.data()));
    return QString::fromLatin1(digest.toHex());
}

// Colons and whitespace are dropped and letters are lower-cased. Any other character, or a length
// other than 64 digits, gives an empty result. For example "AB:CD" keeps only 4 digits and is
// rejected, while the 95 characters of a Readable form shrink back to 64 digits and are accepted.
QString TFTPCertificatePin::Normalized(const QString &text)
{
    QString hex;
    for (const QChar c : text) {
        if (c == QLatin1Char(':') || c.isSpace())
            continue;
        const QChar lower = c.toLower();
        if (!((lower >= QLatin1Char('0') && lower <= QLatin1Char('9')) ||
              (lower >= QLatin1Char('a') && lower <= QLatin1Char('f'))))
            return {};
        hex += lower;
    }
    return hex.size() == 2 * SHA256_DIGEST_SIZE ? hex : QString();
}

// The input is normalized first, so any text that is not a valid fingerprint gives an empty
// string. A valid one comes out as 32 upper-case pairs, e.g. "ab12…" becomes "AB:12:…".
QString TFTPCertificatePin::Readable(const QString &fingerprint)
{
    const QString hex = Normalized(fingerprint);
    QStringList pairs;
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        pairs << hex.mid(i, 2).toUpper();
    return pairs.join(QLatin1Char(':'));
}

QString TFTPCertificatePin::Describe(const QSslCertificate &certificate)
{
    return QStringLiteral("Ausgestellt für: %1\nAusgestellt von: %2\nGültig vom %3 bis %4\nSHA-256-Fingerabdruck:\n%5")
        .arg(NameOf(certificate, false), NameOf(certificate, true), DateText(certificate.effectiveDate()),
             DateText(certificate.expiryDate()), Readable(Fingerprint(certificate)));
}

// Only the first certificate of the chain, the server's own, is ever hashed or pinned. The rest of
// the chain matters only to QSslCertificate::verify below.
void TFTPCertificatePin::Check(const QList<QSslCertificate> &chain, const QString &host)
{
    if (chain.isEmpty() || chain.first().isNull())
        throw EQuarvoError(QStringLiteral("Der FTP-Server %1 hat kein Zertifikat vorgelegt.").arg(host));
    const QSslCertificate &certificate = chain.first();
    const QString fingerprint = Fingerprint(certificate);
    // A stored pin that does not normalize counts as no pin, so the system verification path runs
    // instead of a refusal.
    const QString pinned = Normalized(Pinned);
    if (!pinned.isEmpty()) {
        if (pinned == fingerprint)
            return;
        // Replacement needs an explicit Yes; No is the default button. Without Prompts, or when
        // the user declines, the connection is refused and Pinned stays unchanged.
        if (MayReplace) {
            const QString question =
                QStringLiteral("Der FTP-Server %1 zeigt ein anderes Zertifikat als das, dem Sie vertraut haben.\n\n"
                               "Gespeicherter Fingerabdruck:\n%2\n\nVorgelegtes Zertifikat:\n%3\n\nErsetzen Sie "
                               "den gespeicherten Fingerabdruck nur, wenn der Betreiber des Servers Ihnen den neuen "
                               "bestätigt hat. Soll künftig diesem Zertifikat vertraut werden?")
                    .arg(host, Readable(pinned), Describe(certificate));
            if (Prompts != nullptr &&
                Prompts->Show({TPromptKind::Warning, question, pbYes | pbNo, HelpTopicFTP, pbNo}) == pbYes) {
                Trust(fingerprint);
                return;
            }
            throw EQuarvoError(
                QStringLiteral("Das Zertifikat des FTP-Servers %1 weicht vom gespeicherten Fingerabdruck ab; die "
                               "Verbindung wurde abgelehnt.")
                    .arg(host));
        }
        // Never asked: whoever sits between us and the server would be trusted with one click.
        const QString text =
            QStringLiteral("Achtung: Der FTP-Server %1 zeigt ein anderes Zertifikat als das, dem Sie vertraut "
                           "haben. Möglicherweise liest jemand die Verbindung mit.\n\nGespeicherter "
                           "Fingerabdruck:\n%2\n\nVorgelegtes Zertifikat:\n%3\n\nDie Verbindung wird nicht "
                           "aufgebaut. Hat der Server sein Zertifikat tatsächlich gewechselt, ersetzen Sie den "
                           "Fingerabdruck in den FTP-Einstellungen (Schaltfläche \"Test\").")
                .arg(host, Readable(pinned), Describe(certificate));
        // The user only sees a warning here; the throw below happens whether or not Prompts is
        // set.
        if (Prompts != nullptr)
            Prompts->Warning(text, HelpTopicFTP);
        throw EQuarvoError(
            QStringLiteral("Das Zertifikat des FTP-Servers %1 weicht vom gespeicherten Fingerabdruck ab; die "
                           "Verbindung wurde abgelehnt.")
                .arg(host));
    }
    // verify returns the list of problems it found for this host. An empty list means the system
    // trusts the chain, and in that case nothing is pinned.
    if (QSslCertificate::verify(chain, host).isEmpty())
        return;
    const QString question =
        QStringLiteral("Das Zertifikat des FTP-Servers %1 ist nicht von einer vertrauenswürdigen Stelle bestätigt "
                       "(zum Beispiel, weil der Server es selbst ausgestellt hat).\n\n%2\n\nVergleichen Sie den "
                       "Fingerabdruck mit dem, den Ihnen der Betreiber des Servers nennt. Soll diesem Zertifikat "
                       "für diesen Server vertraut werden?")
            .arg(host, Describe(certificate));
    // Without Prompts the answer counts as No, so an unverified certificate is always refused when
    // nobody can be asked.
    const bool trusted = Prompts != nullptr && Prompts->Show({TPromptKind::Confirmation, question, pbYes | pbNo,
                                                              HelpTopicFTP, pbNo}) == pbYes;
    if (!trusted)
        throw EQuarvoError(
            QStringLiteral("Dem Zertifikat des FTP-Servers %1 wird nicht vertraut; die Verbindung wurde nicht "
                           "aufgebaut.")
                .arg(host));
    // Pinning the accepted certificate means later connections take the pin comparison path and no
    // longer depend on system verification.
    Trust(fingerprint);
}

void TFTPCertificatePin::Trust(const QString &fingerprint)
{
    // Pinned gets the freshly computed fingerprint, which is already in stored form, before the
    // callback is told to store it.
    Pinned = fingerprint;
    if (OnPinned)
        OnPinned(fingerprint);
}
