#pragma once

// The serial assistant's receive side apart from its view: bytes wait here until the display
// timer shows them as one block, the byte counter, and the block count that bounds the view.

#include <QByteArray>
#include <QDateTime>
#include <QString>

class ReceiveBuffer {
public:
    static constexpr quint16 kMaxBlocks = 300;

    void append(const QByteArray& bytes);
    const QByteArray& pending() const { return m_pending; }
    void clearPending() { m_pending.clear(); }

    quint64 total() const { return m_total; }
    void resetTotal() { m_total = 0; }

    quint16 blockCount() const { return m_blockCount; }
    // The view was emptied by hand: counting starts again.
    void resetBlockCount() { m_blockCount = 0; }

    struct Block {
        QString text;           // to append to the view as one block
        bool clearView = false; // then empty the view, this block included
    };
    // Takes the pending bytes as the next block, stamped with the time when showTime is set.
    // Only when something is pending.
    Block takeBlock(bool hex, bool showTime, const QDateTime& now);

private:
    QByteArray m_pending;
    quint64 m_total = 0;
    quint16 m_blockCount = 0;
};
