// The signed version file: a signature verifies for exactly the bytes it was made over. One
// byte of the file changed, added or taken away, one bit of the signature or of the public key
// changed, and the check refuses; a signature file is accepted only for the signature it
// decodes to. An offer marked authenticated vouches for a download only through its digests.

#include "fuzzinput.h"

#include "core/updateoffer.h"
#include "core/updatesignature.h"

#include <QCryptographicHash>

namespace {

struct Signer {
    QByteArray privatePem;
    QByteArray publicKey;
    // A version file signed once, for the input taken as its signature file.
    QByteArray fixedBody = QByteArrayLiteral("{\"version\":\"2.1.0\",\"files\":[\"DAZIrarav\"]}");
    QByteArray fixedSignature;
};

const Signer& signer() {
    static const Signer s = [] {
        Signer s;
        QString error;
        fuzz::check(UpdateSignature::generateKeyPair(&s.privatePem, &s.publicKey, &error),
                    "a key pair is made");
        s.fixedSignature = UpdateSignature::sign(s.privatePem, s.fixedBody, &error);
        return s;
    }();
    return s;
}

bool accepted(const QByteArray& body, const QByteArray& signatureFile, const QByteArray& publicKey) {
    return UpdateOffer::signatureValid(body, signatureFile, publicKey);
}

// The bytes with the one at index changed to another value.
QByteArray changedAt(QByteArray bytes, quint64 index, fuzz::Draw& draw) {
    const int at = int(index % quint64(bytes.size()));
    bytes[at] = char(quint8(bytes[at]) ^ quint8(1 + draw.next() % 255));
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    signer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ExactBytes input(data, size);
    const QByteArray body(reinterpret_cast<const char*>(input.data()), int(input.size()));
    const Signer& s = signer();
    fuzz::Draw draw(data, size);

    QString error;
    const QByteArray signature = UpdateSignature::sign(s.privatePem, body, &error);
    fuzz::check(signature.size() == UpdateSignature::kSignatureSize, "any bytes can be signed");
    const QByteArray signatureFile = UpdateSignature::signatureFileBytes(signature);
    fuzz::check(UpdateSignature::signatureFromFile(signatureFile) == signature,
                "a signature file reads back");
    fuzz::check(accepted(body, signatureFile, s.publicKey), "a signed file is accepted");

    if (!body.isEmpty()) {
        fuzz::check(!accepted(changedAt(body, draw.next(), draw), signatureFile, s.publicKey),
                    "a file with a changed byte is refused");
        QByteArray shorter = body;
        shorter.remove(int(draw.next() % quint64(body.size())), 1);
        fuzz::check(!accepted(shorter, signatureFile, s.publicKey),
                    "a file with a byte taken away is refused");
    }
    QByteArray longer = body;
    longer.insert(int(draw.next() % quint64(body.size() + 1)), char(draw.next()));
    fuzz::check(!accepted(longer, signatureFile, s.publicKey), "a file with a byte added is refused");

    fuzz::check(!UpdateSignature::verify(s.publicKey, body, changedAt(signature, draw.next(), draw)),
                "a changed signature is refused");
    fuzz::check(!UpdateSignature::verify(changedAt(s.publicKey, draw.next(), draw), body, signature),
                "another public key refuses");
    const QByteArray otherFile = changedAt(signatureFile, draw.next(), draw);
    fuzz::check(UpdateSignature::signatureFromFile(otherFile) == signature ||
                    !accepted(body, otherFile, s.publicKey),
                "a changed signature file is refused unless it reads as the same signature");

    // The input as the signature file or the public key of another file.
    fuzz::check(UpdateSignature::signatureFromFile(body) == s.fixedSignature ||
                    !accepted(s.fixedBody, body, s.publicKey),
                "only the file's own signature is accepted");
    const QByteArray key = UpdateSignature::publicKeyFromBase64(QString::fromLatin1(body));
    fuzz::check(key.isEmpty() || key.size() == UpdateSignature::kPublicKeySize, "a public key has 32 bytes");
    fuzz::check(key == s.publicKey ||
                    !accepted(s.fixedBody, UpdateSignature::signatureFileBytes(s.fixedSignature), key),
                "only the signer's key accepts");

    // An authenticated offer vouches for a download only with a digest that matches it.
    UpdateOffer offer = UpdateOffer::fromJson(body);
    offer.authenticated = true;
    const QByteArray digest = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
    for (int i = -1; i <= offer.files.size(); ++i)
        fuzz::check(!offer.digestMatches(i, digest) || offer.sha256.value(i).toLatin1() == digest,
                    "an authenticated offer accepts only a download its digest names");
    return 0;
}
