/*
 * Collects received bytes until takeBlock turns them into one text block, counting every byte ever
 * appended and the blocks shown since the view was last emptied.
 */
#include "receivebuffer.h"

#include "sendtext.h"

void ReceiveBuffer::append(const QByteArray& bytes) {
    m_pending.append(bytes);
    m_total += quint64(bytes.size());
}

ReceiveBuffer::Block ReceiveBuffer::takeBlock(bool hex, bool showTime, const QDateTime& now) {
    Block block;
    const QString shown = sendtext::shownText(m_pending, hex);
    block.text = showTime ? sendtext::blockPrefix(now, QStringLiteral("RECV"), hex) + "\n" + shown : shown;
    if (++m_blockCount > kMaxBlocks) {
        block.clearView = true;
        m_blockCount = 0;
    }
    m_pending.clear();
    return block;
}
