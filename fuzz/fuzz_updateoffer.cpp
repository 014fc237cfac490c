// The update server's version file: any body reads into an offer without a fault, the offer's
// lists keep their promises (sizes add up to the total, a member that cannot be used refuses the
// offer), and no download name it yields can leave the download directory.

#include "fuzzinput.h"

#include "core/updateoffer.h"

#include <QCryptographicHash>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ExactBytes input(data, size);
    const QByteArray body(reinterpret_cast<const char*>(input.data()), int(input.size()));
    const UpdateOffer offer = UpdateOffer::fromJson(body);
    for (const QString& file : offer.files)
        fuzz::check(!file.isEmpty(), "no empty download path");
    const QStringList numbered = offer.numberedChanges();
    fuzz::check(numbered.size() == offer.changes.size(), "one numbered line per change");
    fuzz::check(!UpdateOffer::isNewer(offer.version, offer.version), "an offer is not newer than itself");
    offer.isNewerThan(QStringLiteral("1.0.0"));
    const QByteArray digest = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
    for (int i = -1; i <= offer.files.size(); ++i) {
        offer.digestMatches(i, digest);
        fuzz::check(offer.sizeLimit(i) >= 0, "no negative size bound");
        fuzz::check(offer.sizeMatches(i, offer.sizeLimit(i)) || !offer.invalidMember.isEmpty() || i < 0 ||
                        i >= offer.files.size(),
                    "a file's own size fits its bound");
    }

    // The members added later: a usable offer's sizes add up, an unusable one is refused.
    const UpdatePolicy policy{QStringLiteral("DAZIrarav"), QStringLiteral("stable"),
                              QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC)};
    const QString refusal = offer.refusal(policy);
    fuzz::check(offer.invalidMember.isEmpty() || !refusal.isEmpty(), "an unusable member refuses the offer");
    fuzz::check(offer.totalSize >= 0, "no negative total");
    if (offer.invalidMember.isEmpty() && !offer.fileSizes.isEmpty()) {
        qint64 sum = 0;
        for (qint64 size : offer.fileSizes)
            sum += size;
        fuzz::check(offer.fileSizes.size() == offer.files.size() && sum == offer.totalSize,
                    "one size per file, adding up to the total");
    }
    fuzz::check(!refusal.isEmpty() || !offer.expires.isValid() || offer.expires >= policy.now,
                "an expired offer is refused");

    // The body as text: a version string and a server path.
    const QString text = QString::fromUtf8(body);
    const QList<int> own = versionNumbers(text);
    fuzz::check(!UpdateOffer::isNewer(own, own), "a version is not newer than itself");
    fuzz::check(!(UpdateOffer::isNewer(offer.version, own) && UpdateOffer::isNewer(own, offer.version)),
                "newer is one way");
    for (const QString& path : QStringList{text} + offer.files) {
        const QString name = downloadFileName(path);
        fuzz::check(name.isEmpty() || (!name.contains('/') && !name.contains('\\') && !name.contains(':') &&
                                       name != QLatin1String(".") && name != QLatin1String("..")),
                    "a download name stays in the download directory");
    }
    return 0;
}
