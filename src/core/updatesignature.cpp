#include "updatesignature.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

QString lastOpenSslError() {
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return QString::fromLatin1(text);
}

// Strict base64 of a given decoded size: anything else is no key and no signature.
QByteArray decodeExactly(const QByteArray& text, int size) {
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == size ? *decoded : QByteArray();
}

} // namespace

bool UpdateSignature::generateKeyPair(QByteArray* privatePem, QByteArray* publicKey, QString* error) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY* raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1) {
        *error = lastOpenSslError();
        return false;
    }
    const PKey key(raw, &EVP_PKEY_free);
    QByteArray pub(kPublicKeySize, '\0');
    size_t pubSize = size_t(pub.size());
    Bio bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(pub.data()), &pubSize) != 1 ||
        !bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        *error = lastOpenSslError();
        return false;
    }
    char* pem = nullptr;
    const long pemSize = BIO_get_mem_data(bio.get(), &pem);
    *privatePem = QByteArray(pem, int(pemSize));
    *publicKey = pub;
    return true;
}

QByteArray UpdateSignature::sign(const QByteArray& privatePem, const QByteArray& message, QString* error) {
    Bio bio(BIO_new_mem_buf(privatePem.constData(), privatePem.size()), &BIO_free);
    const PKey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr,
                   &EVP_PKEY_free);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        *error = QStringLiteral("not an Ed25519 private key");
        return QByteArray();
    }
    MdContext ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    QByteArray signature(kSignatureSize, '\0');
    size_t size = size_t(signature.size());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, bytes(message),
                       size_t(message.size())) != 1 ||
        size != size_t(kSignatureSize)) {
        *error = lastOpenSslError();
        return QByteArray();
    }
    return signature;
}

bool UpdateSignature::verify(const QByteArray& publicKey, const QByteArray& message,
                             const QByteArray& signature) {
    if (publicKey.size() != kPublicKeySize || signature.size() != kSignatureSize)
        return false;
    const PKey key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), size_t(publicKey.size())),
        &EVP_PKEY_free);
    MdContext ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    return key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), bytes(signature), size_t(signature.size()), bytes(message),
                            size_t(message.size())) == 1;
}

QByteArray UpdateSignature::publicKeyFromBase64(const QString& text) {
    return decodeExactly(text.toLatin1(), kPublicKeySize);
}

QByteArray UpdateSignature::signatureFromFile(const QByteArray& fileBytes) {
    return decodeExactly(fileBytes, kSignatureSize);
}

QByteArray UpdateSignature::signatureFileBytes(const QByteArray& signature) {
    return signature.toBase64() + '\n';
}
