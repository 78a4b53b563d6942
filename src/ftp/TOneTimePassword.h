#pragma once

#include <QString>
#include <QtGlobal>

// One-time passwords of RFC 2289 (S/KEY style), for servers that answer USER with an "otp-md5 499 seed" challenge.
class TOneTimePassword
{
public:
    enum THash { otpMD4, otpMD5, otpSHA1 };

    struct TChallenge
    {
        THash Hash = otpMD5;
        int Sequence = 0;
        QString Seed;
    };

    // Finds "otp-md4", "otp-md5" or "otp-sha1", a blank, the sequence number, a blank and the seed in a reply text.
    // Sequence numbers above MaxSequence are no challenge: each step is a hash, and a server must not be able to
    // keep the client busy for minutes.
    static constexpr int MaxSequence = 9999;
    static bool FindChallenge(const QString &replyText, TChallenge &challenge);
    // The 64-bit one-time password for the passphrase after `sequence` further hash steps.
    static quint64 Compute(THash hash, const QString &passphrase, const QString &seed, int sequence);
    // Six words of the standard dictionary, separated by single blanks (the last two bits are the checksum).
    static QString ToWords(quint64 key);
    // The reply to a challenge: Compute, then ToWords.
    static QString Response(const TChallenge &challenge, const QString &passphrase);
};
