/*
 * Passes received bytes through one FrameParser that lives across feed calls, so a frame split
 * over two feeds still comes out whole. Each complete frame's id and payload is stored in arrival
 * order.
 */
#include "framecollector.h"

void FrameCollector::feed(const QByteArray& bytes) {
    m_parser.feed(
        reinterpret_cast<const quint8*>(bytes.constData()), bytes.size(), [this](FrameParser::Result result) {
            // A frame failing its CRC is counted but not stored, so frames() holds only frames
            // that passed.
            if (result == FrameParser::CrcError) {
                ++m_crcErrors;
                return;
            }
            m_frames.append({m_parser.id(), QByteArray(reinterpret_cast<const char*>(m_parser.payload()),
                                                       int(m_parser.length()))});
        });
}

void FrameCollector::clear() {
    m_frames.clear();
    m_crcErrors = 0;
}

int FrameCollector::count(quint16 id) const {
    int n = 0;
    for (const Frame& frame : m_frames)
        n += frame.id == id ? 1 : 0;
    return n;
}

int FrameCollector::find(quint16 id, int from) const {
    for (int i = qMax(0, from); i < m_frames.size(); ++i) {
        if (m_frames[i].id == id)
            return i;
    }
    return -1;
}
