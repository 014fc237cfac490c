#pragma once

// Firmware files are the plain image enciphered with AES-256 in ECB mode, block by block,
// without padding. Both directions work in memory: a plain image never touches the disk.

#include <QByteArray>

namespace FirmwareCipher {

constexpr int kBlockSize = 16;

// A last short block is enciphered as a full one (the bytes past the image's end are zero).
// Empty for a key that is not 32 bytes.
QByteArray encipher(const QByteArray& plain, const QByteArray& key);
// Whole blocks only: a short tail is not a block of the file format and is dropped.
QByteArray decipher(const QByteArray& stored, const QByteArray& key);

} // namespace FirmwareCipher
