#pragma once

// A USB-CAN adapter on the serial side with a CAN bus of modules behind it. The adapter answers
// its AT dialogue (configuration mode, CAN bit rate, the send ID of its batch frame format) and
// carries everything else to the modules the send ID names: 100 and 255 reach every module.
// A module's bootloader opens on the first batch pattern followed by the batch magic, answers
// the bus-ID query with its raw ID reply and speaks the framed dialogue on its own flash.

#include "core/frameparser.h"
#include "simbootloader.h"
#include "simoptions.h"

#include <QObject>
#include <memory>
#include <vector>

class SimAdapter : public QObject {
    Q_OBJECT
public:
    explicit SimAdapter(const SimOptions& options, QObject* parent = nullptr);
    ~SimAdapter() override;

    void feed(const QByteArray& bytes);

    quint32 canBitRate() const { return m_bitRate; }
    quint32 sendId() const { return m_sendId; }
    int moduleCount() const { return int(m_modules.size()); }
    quint32 busId(int index) const;
    const SimBootloader& module(int index) const;

Q_SIGNALS:
    // Bytes for the host.
    void reply(const QByteArray& bytes);

private:
    struct BusModule;

    void takeText(const QByteArray& bytes);
    void onAtCommand(const QByteArray& command);
    void onFrame(quint16 id, const QByteArray& frame, const quint8* payload, quint32 length);
    bool addressed(const BusModule& module) const;
    void answerBusIdQuery();

    const SimOptions m_options;
    std::vector<std::unique_ptr<BusModule>> m_modules;
    FrameParser m_parser{0x55, 0xAA};
    QByteArray m_textTail; // serial bytes that may begin an AT command or the batch magic
    bool m_configuring = false;
    quint32 m_bitRate;
    quint32 m_sendId = 0;
};
