#pragma once

// How the entries of an archive with a password are encrypted. The values are those of the set's ZipEncryption key.
enum class TZipEncryption {
    Traditional = 0, // PKWARE's own scheme: every ZIP program reads it, but known plaintext breaks it
    Aes256 = 1,      // WinZip's AE-2 format with AES-256: 7-Zip, WinZip and libarchive read it
};
