#pragma once

#include <QByteArray>

#include <array>
#include <mutex>
#include <string>
#include <unordered_map>

// The keys of the AES entries written into one archive, so that its test after writing takes them instead of
// deriving them again: the key derivation the format prescribes (PBKDF2 with 1000 rounds, per entry because each
// entry needs a salt of its own) costs more than compressing a small file. The writer's threads keep what they derive,
// the tester's threads look keys up by the salt stored before each entry; keys are given out only for the password
// they were kept with. Safe to use from several threads.
class TZipAesKeyStore
{
public:
    static constexpr int SaltSize = 16;
    // AES key, HMAC key and password verifier, as the derivation gives them.
    static constexpr int KeysSize = 32 + 32 + 2;
    using TKeys = std::array<char, KeysSize>;

    TZipAesKeyStore() = default;
    ~TZipAesKeyStore();
    TZipAesKeyStore(const TZipAesKeyStore &) = delete;
    TZipAesKeyStore &operator=(const TZipAesKeyStore &) = delete;

    // Keys for another password replace all kept so far.
    void Keep(const QByteArray &password, const char *salt, const TKeys &keys);
    bool Find(const QByteArray &password, const char *salt, TKeys &keys) const;
    // Forgets (and overwrites) every key.
    void Clear();
    std::size_t Size() const;

private:
    void ClearLocked();

    mutable std::mutex FLock;
    QByteArray FPassword;
    std::unordered_map<std::string, TKeys> FKeys; // by salt
};
