#pragma once

// An Ed25519 key pair made for a test run, standing in for the publisher's key or another one,
// and the signature files ("<file>.sig") it makes.

#include <QByteArray>

class SigningKey {
public:
    // A new key pair; the test run stops when the library cannot make one.
    static SigningKey generate();

    const QByteArray& privatePem() const { return m_privatePem; }
    // The raw 32-byte public key.
    const QByteArray& publicKey() const { return m_publicKey; }
    // The signature file of body's exact bytes: the base64 signature on one line.
    QByteArray signatureFile(const QByteArray& body) const;

private:
    QByteArray m_privatePem;
    QByteArray m_publicKey;
};
