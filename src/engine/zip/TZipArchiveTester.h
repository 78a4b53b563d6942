#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class TZipAesKeyStore;

// Reads every entry of an archive to its end, so that libzip checks each checksum (and deciphers with the
// password), and reports what it does.
class TZipArchiveTester
{
public:
    std::function<void(const QString &entry, qint64 size)> OnEntry = [](const QString &, qint64) {};
    // Bytes just checked (0 while waiting); false cancels.
    std::function<bool(qint64 bytes)> OnProgress = [](qint64) { return true; };
    std::function<void(int code, const QString &text)> OnError = [](int, const QString &) {};
    // Asked once when the password does not fit; may change it.
    std::function<void(QString &password)> OnPasswordError = [](QString &) {};

    // Threads that read entries at once; the reports still follow the archive's order.
    int Threads = 1;
    // Keys of AES entries known from writing the archive, taken instead of deriving them again; none by default.
    const TZipAesKeyStore *AesKeys = nullptr;

    // Returns the number of errors reported. displayName is the archive's name in messages.
    int Run(const QString &path, const QString &displayName, QString password);
    bool Cancelled() const { return FCancelled; }

private:
    bool FCancelled = false;
};
