#pragma once

// Ed25519 signatures of the update's version file. The publisher signs inner-version.json with
// a private key kept off the server; the program holds only the public key. A signature file
// ("inner-version.json.sig") holds the 64-byte signature of the file's exact bytes in base64 on
// one line.

#include <QByteArray>
#include <QString>

class UpdateSignature {
public:
    static constexpr int kPublicKeySize = 32;
    static constexpr int kSignatureSize = 64;

    // A new key pair: the private key as PKCS#8 PEM, the public key as its raw 32 bytes.
    // False (with error) when the library cannot make one.
    static bool generateKeyPair(QByteArray* privatePem, QByteArray* publicKey, QString* error);
    // The signature of message with a PEM private key; empty (with error) when the key is no
    // Ed25519 private key.
    static QByteArray sign(const QByteArray& privatePem, const QByteArray& message, QString* error);
    // True only when signature is the 64-byte Ed25519 signature of message by publicKey.
    static bool verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature);

    // The raw key of a base64 text (the setting, --public-key, a public key file); empty unless
    // it decodes to exactly 32 bytes.
    static QByteArray publicKeyFromBase64(const QString& text);
    // The signature of a signature file's bytes; empty unless it decodes to exactly 64 bytes.
    static QByteArray signatureFromFile(const QByteArray& fileBytes);
    // The signature file's bytes: base64 and a line end.
    static QByteArray signatureFileBytes(const QByteArray& signature);
};
