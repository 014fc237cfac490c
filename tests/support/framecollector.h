#pragma once

// Cuts bytes received from the module into frames with the program's own frame parser,
// and keeps them in arrival order for a test to look at.

#include "core/frameparser.h"

#include <QByteArray>
#include <QVector>

class FrameCollector {
public:
    struct Frame {
        quint16 id;
        QByteArray payload;
    };

    void feed(const QByteArray& bytes);
    void clear();

    const QVector<Frame>& frames() const { return m_frames; }
    int crcErrors() const { return m_crcErrors; }
    int count(quint16 id) const;
    // Index of the first frame with this id at or after `from`, -1 when there is none.
    int find(quint16 id, int from = 0) const;

private:
    FrameParser m_parser; // the module's sync order, AA 55
    QVector<Frame> m_frames;
    int m_crcErrors = 0;
};
