#pragma once

// Spots a bootloader's "<letters>_UPLOADER" announcement in a byte stream, one byte at a time,
// across any split of the stream into reads. Each announcement raises a one-shot flag.

#include "firmwareimage.h"

#include <QByteArray>

class SyncStringDetector {
public:
    void feed(quint8 byte);
    // Whether that announcement was completed since the last call; the call clears the flag.
    bool take(FirmwareImage::Bootloader kind);

private:
    QByteArray m_buffer; // the part of an announcement matched so far
    bool m_flags[FirmwareImage::kBootloaderKinds] = {};
};
