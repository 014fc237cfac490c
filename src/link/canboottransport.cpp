/*
 * Carries the bootloader dialogue over a CAN channel. send cuts the bytes into extended-identifier
 * frames and writes them. collect keeps draining the channel's receive queue until the caller's
 * condition holds, the timeout passes, the stop is asked or the channel fails. drain feeds frames
 * from rxId to the parser and stores each finished reply in the transport's slots.
 */
#include "canboottransport.h"

#include "canadapter.h"

#include "linkcontext.h"

#include "core/commonfunctions.h"
#include "core/log.h"
#include "core/upgradereplies.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstring>

namespace {
constexpr quint8 kErrorTextLanguage = 9;
} // namespace

void CanBootTransport::send(const QByteArray& bytes) {
    for (const QByteArray& piece : frames::cutForCan(bytes)) {
        TPCANMsg message;
        message.ID = m_txId;
        message.MSGTYPE = pcan::kMessageExtended;
        message.LEN = quint8(piece.size());
        std::memcpy(message.DATA, piece.constData(), size_t(piece.size()));
        // A refused frame abandons the rest of the message, so sentBytes counts only the frames
        // that were accepted before it.
        if (pcan::write(m_channel, message) != pcan::kOk)
            return;
        if (m_counted)
            m_counted->sentBytes += quint64(piece.size());
    }
}

void CanBootTransport::drain() {
    TPCANMsg message;
    TPCANStatus status;
    while ((status = pcan::read(m_channel, &message)) == pcan::kOk) {
        if (message.ID != m_rxId)
            continue;
        // The length is capped at 8, so the parser and the counter never get more than 8 bytes
        // from one frame.
        const int length = qMin<int>(message.LEN, 8);
        if (m_counted)
            m_counted->recvBytes += quint64(length);
        m_parser.feed(message.DATA, length, [this](FrameParser::Result result) {
            if (result == FrameParser::FrameReady)
                UpgradeReplies::store(m_slots, m_parser.id(), m_parser.payload(), m_parser.length());
        });
    }
    // An empty queue is the normal end of a drain. Any other status is logged, but only the two
    // that mean the device or channel is gone set m_error, which ends collect.
    if (status == pcan::kQueueEmpty)
        return;
    QString text;
    if (pcan::errorText(status, kErrorTextLanguage, &text) != pcan::kOk)
        text = QStringLiteral("An error occurred. Error-code's text (%1h) couldn't be retrieved")
                   .arg(QString::number(status, 16).toUpper());
    LOG_DEBUG() << text;
    if (status == pcan::kIllHardware || status == pcan::kIllHandle)
        m_error = QCoreApplication::translate("CanBootTransport", "CAN通道错误：%1").arg(text);
}

void CanBootTransport::collect(qint64 timeoutMs, const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        drain();
        // The checks come after the drain, so frames that arrived just before the timeout or the
        // stop are still parsed.
        if (!m_error.isEmpty() || (done && done()) || clock.elapsed() >= timeoutMs ||
            (m_stopped && m_stopped()))
            return;
        // The adapter layer takes frames in through this thread's events.
        CommonFunctions::delayMs(1);
    }
}
