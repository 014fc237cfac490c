/*
 * Writes one text line per stream frame to a file that is truncated when opened, taking the stamp
 * and the message ID straight from the built frame's bytes.
 */
#include "sentlog.h"

#include "core/frames.h"

#include <QtEndian>

namespace {
const char* const kFateNames[] = {"intact", "corrupted", "dropped", "unsent"};
} // namespace

bool SentLog::open(const QString& path, QString* error) {
    m_file.setFileName(path);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    if (error)
        *error = QStringLiteral("cannot create the sent log %1: %2").arg(path, m_file.errorString());
    return false;
}

void SentLog::record(const QByteArray& frame, Fate fate) {
    // Frames too short for a four-byte stamp after the header are skipped. The ID is read
    // little-endian from header bytes 2 and 3, and fate indexes kFateNames in enum order.
    if (!m_file.isOpen() || frame.size() < frames::kHeaderSize + 4)
        return;
    const auto* bytes = reinterpret_cast<const uchar*>(frame.constData());
    const quint32 stamp = qFromLittleEndian<quint32>(bytes + frames::kHeaderSize);
    const quint16 id = qFromLittleEndian<quint16>(bytes + 2);
    m_file.write(QByteArray::number(stamp) + ' ' + QByteArray::number(id) + ' ' + kFateNames[fate] + '\n');
}
