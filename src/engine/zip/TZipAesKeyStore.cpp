/*
 * Holds derived AES keys by salt for one password at a time, under one mutex. Every key that is
 * replaced or cleared is overwritten before it is dropped.
 */
#include "engine/zip/TZipAesKeyStore.h"

#include <cstring>

TZipAesKeyStore::~TZipAesKeyStore()
{
    ClearLocked();
}

void TZipAesKeyStore::Keep(const QByteArray &password, const char *salt, const TKeys &keys)
{
    const std::lock_guard guard(FLock);
    // Keys kept for another password are wiped first, so Find never hands out keys derived from a
    // different password.
    if (password != FPassword) {
        ClearLocked();
        FPassword = password;
    }
    // A salt kept twice keeps the newer keys.
    FKeys.insert_or_assign(std::string(salt, SaltSize), keys);
}

bool TZipAesKeyStore::Find(const QByteArray &password, const char *salt, TKeys &keys) const
{
    const std::lock_guard guard(FLock);
    if (FKeys.empty() || password != FPassword)
        return false;
    const auto found = FKeys.find(std::string(salt, SaltSize));
    if (found == FKeys.end())
        return false;
    keys = found->second;
    return true;
}

void TZipAesKeyStore::Clear()
{
    const std::lock_guard guard(FLock);
    ClearLocked();
}

std::size_t TZipAesKeyStore::Size() const
{
    const std::lock_guard guard(FLock);
    return FKeys.size();
}

void TZipAesKeyStore::ClearLocked()
{
    // The caller holds FLock, except in the destructor.
    for (auto &entry : FKeys)
        std::memset(entry.second.data(), 0, entry.second.size());
    FKeys.clear();
    FPassword.fill('\0');
    FPassword.clear();
}
