/*
 * Holds the host's firmware-image rules as stateless functions. They check a stored file's size
 * and compute the CRC the module finds over its flash. They also handle the "#CRC<decimal>" name,
 * and read the header bytes that choose a type text, a refusal and the bootloader's magic string.
 */
#include "firmwareimage.h"

#include "crc.h"

#include <QCoreApplication>

QString FirmwareImage::storedSizeProblem(qint64 size) {
    constexpr qint64 kCipherBlock = 16;
    // Checks run in order. Example: 0 bytes reports an empty file, 10 bytes a short header, and 20
    // bytes a length that is not a multiple of 16.
    if (size <= 0)
        return QCoreApplication::translate("FirmwareImage", "固件文件为空");
    if (size < kCipherBlock)
        return QCoreApplication::translate("FirmwareImage", "固件文件不完整：短于16字节的文件头");
    if (size % kCipherBlock != 0)
        return QCoreApplication::translate("FirmwareImage", "固件文件不完整：长度不是16字节的整数倍");
    return QString();
}

QString FirmwareImage::crcFileName(const QString& path, quint32 crc) {
    const int nameStart = path.lastIndexOf('/') + 1;
    // Only dots after the last slash count, so a dot in a folder name stays. Example:
    // dir.v1/app.bin with CRC 42 becomes dir.v1/app#CRC42.firmware.
    const int dot = path.indexOf('.', nameStart);
    return (dot < 0 ? path : path.left(dot)) + "#CRC" + QString::number(crc) + ".firmware";
}

quint32 FirmwareImage::imageCrc(const QByteArray& plain, quint32 flashSize) {
    // The CRC starts at 0, not at 1 as the frame checksums do. The padding is fed one 0xFF byte at
    // a time.
    quint32 crc = crc32Update(0u, reinterpret_cast<const quint8*>(plain.constData()), quint32(plain.size()));
    for (quint32 n = quint32(plain.size()); n < flashSize; ++n)
        crc = crc32Update(crc, quint8(0xFF));
    return crc;
}

bool FirmwareImage::hasCrcName(const QString& path) {
    const int mark = path.indexOf("#CRC");
    // This does not check that the text in between is a number, so app#CRCx.firmware counts as a
    // CRC name even though crcFromName returns nothing for it.
    return mark >= 0 && path.indexOf('.', mark + 4) >= 0;
}

std::optional<quint32> FirmwareImage::crcFromName(const QString& path) {
    const int mark = path.indexOf("#CRC");
    if (mark < 0)
        return std::nullopt;
    const int dot = path.indexOf('.', mark + 4);
    if (dot < 0)
        return std::nullopt;
    bool ok = false;
    // Example: app#CRC42.firmware gives 42, while app#CRC.firmware gives nothing because empty
    // text does not convert.
    const quint32 crc = path.mid(mark + 4, dot - mark - 4).toUInt(&ok, 10);
    return ok ? std::optional<quint32>(crc) : std::nullopt;
}

const char* FirmwareImage::uploaderText(Bootloader kind) {
    switch (kind) {
    case Bootloader::Gd32:
        return "GD32_UPLOADER";
    case Bootloader::At32:
        return "AT32_UPLOADER";
    case Bootloader::Atuu:
        return "ATUU_UPLOADER";
    case Bootloader::Hc32:
        // Hc32 falls through to the shared return, which also answers any value outside the enum.
        break;
    }
    return "HC32_UPLOADER";
}

FirmwareImage::TypeCheck FirmwareImage::checkType(quint8 byte5, quint8 byte6, const BootloadersSeen& seen) {
    // Order matters. byte6 2 is G whatever byte5 is. byte5 0xA2 with byte6 0 is G before the next
    // test could take it as H.
    if (byte6 == 2 || (byte5 == 0xA2 && byte6 == 0))
        return {QCoreApplication::translate("FirmwareImage", "检测到固件对应类型：G"), QString()};
    // The remaining byte6 values 0 and 1 are H.
    if (byte6 < 2)
        return {QCoreApplication::translate("FirmwareImage", "检测到固件对应类型：H"), QString()};
    if (byte6 == 10 || byte6 == 4) {
        // S images have no v2 bootloader: one that announced itself cannot take them.
        return {QCoreApplication::translate("FirmwareImage", "检测到固件对应类型：S"),
                seen.any() ? QCoreApplication::translate("FirmwareImage", "bl与固件版本不匹配") : QString()};
    }
    // Any other byte6, such as 3, 5..9 or above 10, gives no type and is refused.
    return {QString(), QCoreApplication::translate("FirmwareImage", "固件对应类型错误")};
}

QByteArray FirmwareImage::entryMagic(bool selfUpgradeAdapter, const BootloadersSeen& seen, quint8 byte5,
                                     quint8 byte6) {
    // The first matching test wins. Each test accepts either a bootloader seen or header bytes.
    // Example: byte6 2 picks the Gd32 string even when only an At32 bootloader was seen.
    if (selfUpgradeAdapter)
        return QByteArrayLiteral("TD49XUN_DLPVTBDT");
    if (seen.has(Bootloader::Gd32) || byte6 == 2 || (byte5 == 0xA2 && byte6 == 0))
        return QByteArrayLiteral("AW51JJP_EMUJUPPT");
    if (seen.has(Bootloader::Hc32) || byte6 == 1)
        return QByteArrayLiteral("TD49XUN_DLPVTBDT");
    if (seen.has(Bootloader::At32) || (byte6 == 0 && byte5 == 0x82))
        return QByteArrayLiteral("JQ14VLC_GOKGHTPS");
    if (seen.has(Bootloader::Atuu) || (byte6 == 0 && byte5 == 0x92))
        return QByteArrayLiteral("HF28XP3_FZDXUKRN");
    // Reached only when no bootloader was seen and the bytes match no earlier test, e.g. byte6 3.
    return QByteArrayLiteral("BLD_OHTWZ_XDNUGF");
}
