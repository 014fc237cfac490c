#include "updateoffer.h"

#include "updatesignature.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QStringList nonEmptyStrings(const QJsonValue& value) {
    QStringList strings;
    for (const QJsonValue& entry : value.toArray()) {
        if (!entry.toString().isEmpty())
            strings << entry.toString();
    }
    return strings;
}

// JSON numbers are doubles: whole byte counts are exact up to 2^53.
constexpr double kLargestExactSize = 9007199254740992.0;

bool readSize(const QJsonValue& value, qint64* size) {
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number > kLargestExactSize || number != qint64(number))
        return false;
    *size = qint64(number);
    return true;
}

// A member the offer may lack; present, it must be a string.
bool readOptionalString(const QJsonObject& object, const char* member, QString* text) {
    const QJsonValue value = object.value(QLatin1String(member));
    *text = value.toString();
    return value.isUndefined() || value.isString();
}

QString tr(const char* text) {
    return QCoreApplication::translate("UpdateOffer", text);
}

} // namespace

UpdateOffer UpdateOffer::fromJson(const QByteArray& body) {
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    UpdateOffer offer;
    for (const QJsonValue& number : object.value("version").toArray()) {
        if (!number.isNull())
            offer.version << number.toInt();
    }
    offer.updateTime = object.value("update_time").toString();
    offer.exeName = object.value("exe_name").toString();
    offer.files = nonEmptyStrings(object.value("new_file_path"));
    offer.changes = nonEmptyStrings(object.value("update_content"));
    for (const QJsonValue& digest : object.value("sha256").toArray())
        offer.sha256 << digest.toString();

    // The members added after the first version files: each may be missing, none may be wrong.
    QStringList invalid;
    const QJsonValue total = object.value("total_size");
    if (!total.isUndefined() && !readSize(total, &offer.totalSize))
        invalid << QStringLiteral("total_size");
    const QJsonValue sizes = object.value("file_size");
    if (!sizes.isUndefined()) {
        qint64 sum = 0;
        for (const QJsonValue& entry : sizes.toArray()) {
            qint64 size = 0;
            if (!readSize(entry, &size))
                break;
            offer.fileSizes << size;
            sum += size;
        }
        if (!sizes.isArray() || offer.fileSizes.size() != sizes.toArray().size() ||
            offer.fileSizes.size() != offer.files.size() || sum != offer.totalSize)
            invalid << QStringLiteral("file_size");
    }
    const QJsonValue expires = object.value("expires");
    if (!expires.isUndefined()) {
        offer.expires = QDateTime::fromString(expires.toString(), Qt::ISODate);
        // A time without a zone is read as UTC, as the member is defined.
        if (offer.expires.isValid() && offer.expires.timeSpec() == Qt::LocalTime)
            offer.expires.setTimeSpec(Qt::UTC);
        if (!offer.expires.isValid())
            invalid << QStringLiteral("expires");
    }
    if (!readOptionalString(object, "product", &offer.product))
        invalid << QStringLiteral("product");
    if (!readOptionalString(object, "channel", &offer.channel))
        invalid << QStringLiteral("channel");
    offer.invalidMember = invalid.value(0);
    return offer;
}

bool UpdateOffer::signatureValid(const QByteArray& body, const QByteArray& signatureFile,
                                 const QByteArray& publicKey) {
    return UpdateSignature::verify(publicKey, body, UpdateSignature::signatureFromFile(signatureFile));
}

bool UpdateOffer::isNewer(const QList<int>& offered, const QList<int>& own) {
    const int positions = qMax(offered.size(), own.size());
    for (int i = 0; i < positions; ++i) {
        const int offeredPart = offered.value(i, 0);
        const int ownPart = own.value(i, 0);
        if (offeredPart != ownPart)
            return offeredPart > ownPart;
    }
    return false;
}

bool UpdateOffer::isNewerThan(const QString& ownVersion) const {
    return isNewer(version, versionNumbers(ownVersion));
}

QString UpdateOffer::refusal(const UpdatePolicy& policy) const {
    if (!invalidMember.isEmpty())
        return tr("版本文件的 %1 无效").arg(invalidMember);
    if (expires.isValid() && policy.now > expires)
        return tr("更新已过期");
    if (!product.isEmpty() && product != policy.product)
        return tr("更新不属于本产品");
    if (!channel.isEmpty() && channel != policy.channel)
        return tr("更新不属于本频道");
    return QString();
}

QStringList UpdateOffer::numberedChanges() const {
    QStringList lines;
    for (int i = 0; i < changes.size(); ++i)
        lines << QString::number(i + 1) + ":" + changes[i];
    return lines;
}

qint64 UpdateOffer::sizeLimit(int index) const {
    return fileSizes.isEmpty() ? totalSize : fileSizes.value(index, 0);
}

bool UpdateOffer::sizeMatches(int index, qint64 size) const {
    return fileSizes.isEmpty() || (index >= 0 && index < fileSizes.size() && fileSizes[index] == size);
}

bool UpdateOffer::digestMatches(int index, const QByteArray& sha256Hex) const {
    if (sha256.isEmpty())
        return !authenticated;
    // A digest list that does not pair with the files cannot vouch for any of them.
    if (sha256.size() != files.size() || index < 0 || index >= files.size())
        return false;
    return sha256Hex == sha256[index].toLatin1();
}

QList<int> versionNumbers(const QString& text) {
    QList<int> numbers;
    for (const QString& part : text.split('.'))
        numbers << part.toInt();
    return numbers;
}

QString downloadFileName(const QString& serverPath) {
    const QStringList components = serverPath.split('/');
    if (components.contains(QStringLiteral("..")))
        return QString();
    const QString name = components.last();
    if (name.isEmpty() || name == QLatin1String(".") || name.contains('\\') || name.contains(':'))
        return QString();
    return name;
}

QByteArray fileSha256Hex(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}
