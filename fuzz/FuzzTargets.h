#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// Entry points that feed arbitrary bytes to the program's readers of outside data. The fuzzers call them, and the
// test suite replays the kept inputs through the same functions. None may crash, hang or grow without bound.
namespace QuarvoFuzz {

struct TTarget
{
    const char *Name;
    void (*Run)(const std::uint8_t *data, std::size_t size);
};

// A settings file: the text model and its edits, then every setting of every set through the record.
void SettingsFile(const std::uint8_t *data, std::size_t size);
// A stored password value, deciphered in one to five passes.
void StoredPassword(const std::uint8_t *data, std::size_t size);
// Lines of a directory listing, as LIST, NLST or MLSD deliver them.
void FtpListing(const std::uint8_t *data, std::size_t size);
// Everything a server says on the control connection, from the greeting on, while the client logs in and works.
void FtpReplies(const std::uint8_t *data, std::size_t size);
// A registry export of the version-1 settings.
void RegistryFile(const std::uint8_t *data, std::size_t size);
// A stored certificate fingerprint, and the same bytes as a server certificate (PEM and DER) checked against it.
void CertificatePin(const std::uint8_t *data, std::size_t size);

const TTarget Targets[] = {
    {"settings_file", SettingsFile}, {"stored_password", StoredPassword}, {"ftp_listing", FtpListing},
    {"ftp_replies", FtpReplies},     {"registry_file", RegistryFile},     {"certificate_pin", CertificatePin},
};

} // namespace QuarvoFuzz
