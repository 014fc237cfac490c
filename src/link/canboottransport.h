#pragma once

// A CAN channel of the PCAN adapter as the bootloader dialogue's transport: bytes go out cut
// into frames of 8 with the host's extended identifier; frames from the module's identifier
// are parsed into the transport's own reply slots. Used in the thread that opened the channel.

#include "boottransport.h"

#include "core/frameparser.h"
#include "core/frames.h"

#include <QString>

class LinkContext;

class CanBootTransport : public BootTransport {
public:
    explicit CanBootTransport(std::function<bool()> stopped = nullptr) : m_stopped(std::move(stopped)) {}

    void setChannel(quint16 channel) { m_channel = channel; }
    void setIdentifiers(quint32 txId, quint32 rxId) {
        m_txId = txId;
        m_rxId = rxId;
    }
    quint32 txId() const { return m_txId; }
    quint32 rxId() const { return m_rxId; }
    void setStopped(std::function<bool()> stopped) { m_stopped = std::move(stopped); }
    // The link whose byte counters the run's traffic adds to.
    void setCountedLink(LinkContext* link) { m_counted = link; }

    void send(const QByteArray& bytes) override;
    void collect(qint64 timeoutMs, const std::function<bool()>& done) override;
    UpgradeReplySlots& replySlots() override { return m_slots; }

    // Why the channel can no longer carry the run (the adapter is gone); empty while it can.
    QString linkError() const { return m_error; }

private:
    // Reads the channel's queue until it is empty.
    void drain();

    std::function<bool()> m_stopped;
    quint16 m_channel = 0;
    quint32 m_txId = 0;
    quint32 m_rxId = 0;
    FrameParser m_parser{frames::kDeviceSync1, frames::kDeviceSync2};
    UpgradeReplySlots m_slots;
    QString m_error;
    LinkContext* m_counted = nullptr;
};
