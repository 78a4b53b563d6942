/*
 * Checks TOneTimePassword against the standard's reference rows. Compute hashes passphrase and
 * seed with MD4, MD5 or SHA-1 over the given sequence count into a 64-bit key, and ToWords spells
 * that key as six words. FindChallenge reads the hash, sequence and seed out of a server reply,
 * and it refuses replies without a challenge, with an unsupported hash or with too high a count.
 */
#include "ftp/TOneTimePassword.h"

#include <gtest/gtest.h>

namespace {

// One reference row: the inputs to Compute, the key it must return and the six words for that key.
struct OtpCase
{
    TOneTimePassword::THash Hash;
    const char *Passphrase;
    const char *Seed;
    int Sequence;
    quint64 Key;
    const char *Words;
};

// Reference values published with the one-time password standard.
const OtpCase Cases[] = {
    {TOneTimePassword::otpMD4, "This is a test.", "TeSt", 0, 0xD1854218EBBB0B51ull, "ROME MUG FRED SCAN LIVE LACE"},
    {TOneTimePassword::otpMD4, "AbCdEfGhIjK", "alpha1", 99, 0xD150C82CCE6F62D1ull, "ROIL FREE COG HUNK WAIT COCA"},
    {TOneTimePassword::otpMD5, "This is a test.", "TeSt", 1, 0x7965E05436F5029Full, "EASE OIL FUM CURE AWRY AVIS"},
    {TOneTimePassword::otpMD5, "OTP's are good", "correct", 99, 0xB203E28FA525BE47ull, "LONG IVY JULY AJAR BOND LEE"},
    {TOneTimePassword::otpSHA1, "This is a test.", "TeSt", 0, 0xBB9E6AE1979D8FF4ull, "MILT VARY MAST OK SEES WENT"},
    {TOneTimePassword::otpSHA1, "AbCdEfGhIjK", "alpha1", 99, 0x27BC71035AAF3DC6ull, "MAY STAR TIN LYON VEDA STAN"},
};

TEST(TOneTimePassword, ReferenceValues)
{
    for (const OtpCase &c : Cases) {
        SCOPED_TRACE(c.Words);
        const quint64 key = TOneTimePassword::Compute(c.Hash, QString::fromLatin1(c.Passphrase),
                                                      QString::fromLatin1(c.Seed), c.Sequence);
        EXPECT_EQ(key, c.Key);
        EXPECT_EQ(TOneTimePassword::ToWords(key), QString::fromLatin1(c.Words));
    }
}

TEST(TOneTimePassword, FindsChallengeInReply)
{
    TOneTimePassword::TChallenge challenge;
    // The challenge may sit in the middle of the reply text.
    ASSERT_TRUE(TOneTimePassword::FindChallenge(QStringLiteral("Response to otp-sha1 99 alpha1 required"), challenge));
    EXPECT_EQ(challenge.Hash, TOneTimePassword::otpSHA1);
    EXPECT_EQ(challenge.Sequence, 99);
    EXPECT_EQ(challenge.Seed, QStringLiteral("alpha1"));
    EXPECT_FALSE(TOneTimePassword::FindChallenge(QStringLiteral("Password required for bob"), challenge));
    // A hash name outside md4, md5 and sha1 is refused.
    EXPECT_FALSE(TOneTimePassword::FindChallenge(QStringLiteral("otp-sha256 99 alpha1"), challenge));
    // A server that asks for millions of hash steps gets no answer computed.
    EXPECT_TRUE(TOneTimePassword::FindChallenge(QStringLiteral("otp-md5 9999 ke1234"), challenge));
    // The limit on the sequence lies somewhere between 9999 and 24972497.
    EXPECT_FALSE(TOneTimePassword::FindChallenge(QStringLiteral("otp-md5 24972497 ke1234"), challenge));
}

} // namespace
