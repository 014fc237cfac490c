#include "syncstringdetector.h"

using FirmwareImage::Bootloader;

namespace {
constexpr Bootloader kBootloaders[] = {Bootloader::Gd32, Bootloader::At32, Bootloader::Atuu,
                                       Bootloader::Hc32};
}

void SyncStringDetector::feed(quint8 byte) {
    m_buffer.append(char(byte));
    bool prefix = false;
    for (const Bootloader kind : kBootloaders) {
        const QByteArray text(FirmwareImage::uploaderText(kind));
        if (m_buffer == text) {
            m_flags[int(kind)] = true;
            m_buffer.clear();
            return;
        }
        prefix = prefix || text.startsWith(m_buffer);
    }
    if (prefix)
        return;
    // A broken match: this byte may begin the next one.
    m_buffer.clear();
    if (byte == 'G' || byte == 'A' || byte == 'H')
        m_buffer.append(char(byte));
}

bool SyncStringDetector::take(Bootloader kind) {
    const bool raised = m_flags[int(kind)];
    m_flags[int(kind)] = false;
    return raised;
}
