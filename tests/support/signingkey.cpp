/*
 * Wraps UpdateSignature: generate makes a key pair or ends the test run with qFatal, and
 * signatureFile signs a body with the private PEM and returns the signature file's bytes.
 */
#include "signingkey.h"

#include "core/updatesignature.h"

#include <QString>

SigningKey SigningKey::generate() {
    SigningKey key;
    QString error;
    if (!UpdateSignature::generateKeyPair(&key.m_privatePem, &key.m_publicKey, &error))
        qFatal("no key pair: %s", qPrintable(error));
    return key;
}

QByteArray SigningKey::signatureFile(const QByteArray& body) const {
    QString error;
    return UpdateSignature::signatureFileBytes(UpdateSignature::sign(m_privatePem, body, &error));
}
