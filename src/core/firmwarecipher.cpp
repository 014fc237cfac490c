/*
 * Wraps OpenSSL's EVP interface for AES-256-ECB with padding off. encipher zero-fills the plain
 * image to a block boundary and decipher drops a ragged tail, so run only ever sees whole blocks
 * and its output is as long as its input.
 */
#include "firmwarecipher.h"

#include "firmwarekey.h"

#include <memory>
#include <openssl/evp.h>

namespace {

QByteArray run(const QByteArray& input, const QByteArray& key, bool encrypt) {
    // A wrong key size and every OpenSSL failure return an empty array, just as empty input does.
    if (key.size() != FirmwareKey::kKeySize)
        return QByteArray();
    // The unique_ptr's deleter frees the context on every return path.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.constData());
    if (!ctx ||
        EVP_CipherInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr, keyBytes, nullptr, encrypt ? 1 : 0) != 1)
        return QByteArray();
    // With padding off and whole blocks, no final call is needed for the last block.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    QByteArray output(input.size(), '\0');
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(output.data()), &written,
                         reinterpret_cast<const unsigned char*>(input.constData()), input.size()) != 1)
        return QByteArray();
    output.resize(written);
    return output;
}

} // namespace

QByteArray FirmwareCipher::encipher(const QByteArray& plain, const QByteArray& key) {
    QByteArray blocks = plain;
    const int tail = blocks.size() % kBlockSize;
    // Example: a 100-byte image gets 12 zero bytes and is enciphered as 112.
    if (tail != 0)
        blocks.append(kBlockSize - tail, '\0');
    return run(blocks, key, true);
}

QByteArray FirmwareCipher::decipher(const QByteArray& stored, const QByteArray& key) {
    // Example: a 35-byte file is deciphered as its first 32 bytes.
    return run(stored.left(stored.size() - stored.size() % kBlockSize), key, false);
}
