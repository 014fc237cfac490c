#pragma once

// What the host reads from a firmware image: its CRC as the module computes it over its
// flash, the file name that carries that CRC for batch and CAN upgrades, the firmware type
// in the image header and the magic string that wakes the matching bootloader.

#include <QByteArray>
#include <QString>
#include <optional>

namespace FirmwareImage {

// Why a stored (enciphered) firmware file of this size cannot be an image: empty, shorter than
// the 16-byte header, or not whole 16-byte cipher blocks. Empty when it can.
QString storedSizeProblem(qint64 size);

// Flash size the CRC tool assumes when it pads an image.
constexpr quint32 kCrcToolFlashSize = 0x3C000;

// CRC-32 (reflected polynomial 0xEDB88320, start 0, no final inversion) over the plain image,
// continued with 0xFF for every byte the image is shorter than flashSize: the erased rest of
// the module's flash. A longer image is taken as it is.
quint32 imageCrc(const QByteArray& plain, quint32 flashSize);

// The name under which a file is stored for batch and CAN upgrades: the path up to the first
// "." of its file name, "#CRC", the CRC in decimal, ".firmware".
QString crcFileName(const QString& path, quint32 crc);
// Whether the path has "#CRC" followed later by a ".".
bool hasCrcName(const QString& path);
// The decimal number between "#CRC" and the next "."; nothing when there is no "." after it
// or the text is not a number.
std::optional<quint32> crcFromName(const QString& path);

// Bootloaders a module may announce as "<letters>_UPLOADER".
enum class Bootloader { Gd32, At32, Atuu, Hc32 };
constexpr int kBootloaderKinds = 4;
const char* uploaderText(Bootloader kind); // "GD32_UPLOADER", ...

struct BootloadersSeen {
    bool seen[kBootloaderKinds] = {};
    bool any() const { return seen[0] || seen[1] || seen[2] || seen[3]; }
    bool has(Bootloader kind) const { return seen[int(kind)]; }
};

// The firmware type of an image header (its bytes 5 and 6) and whether it may go to the
// bootloaders seen: a type text for the page, and a refusal text when it may not.
struct TypeCheck {
    QString typeText;    // empty for an unknown type
    QString refusalText; // empty when the image may be sent
};
TypeCheck checkType(quint8 byte5, quint8 byte6, const BootloadersSeen& seen);

// The magic string the v2 bootloader of this image waits for before its framed dialogue.
QByteArray entryMagic(bool selfUpgradeAdapter, const BootloadersSeen& seen, quint8 byte5, quint8 byte6);

} // namespace FirmwareImage
