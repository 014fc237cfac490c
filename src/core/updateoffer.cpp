#include "updateoffer.h"

#include "updatesignature.h"

#include <QCryptographicHash>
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
    offer.totalSize = qint32(object.value("total_size").toInt());
    offer.changes = nonEmptyStrings(object.value("update_content"));
    for (const QJsonValue& digest : object.value("sha256").toArray())
        offer.sha256 << digest.toString();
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

QStringList UpdateOffer::numberedChanges() const {
    QStringList lines;
    for (int i = 0; i < changes.size(); ++i)
        lines << QString::number(i + 1) + ":" + changes[i];
    return lines;
}

bool UpdateOffer::digestMatches(int index, const QByteArray& body) const {
    if (sha256.isEmpty())
        return !authenticated;
    // A digest list that does not pair with the files cannot vouch for any of them.
    if (sha256.size() != files.size() || index < 0 || index >= files.size())
        return false;
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() == sha256[index].toLatin1();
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
