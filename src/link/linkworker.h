#pragma once

// The device link: the serial port, the version-query timers, the CAN read timer, the
// receive parser and the send paths for every frame kind. Lives in a thread of its own;
// the connection panels drive it only through queued signals.

#include "linkcontext.h"

#include "core/candata.h"
#include "core/frameparser.h"
#include "core/payloadrecords.h"

#include <QMutex>
#include <QObject>
#include <QVariantList>
#include <memory>

class QSerialPort;
class QTimer;
class PortLatency;

class LinkWorker : public QObject {
    Q_OBJECT
public:
    explicit LinkWorker(QObject* parent = nullptr);
    ~LinkWorker() override;

    // The link this worker serves: its configuration is read as the port or channel opens, its
    // figures are this worker's alone. Set before the worker's thread starts.
    void setContext(std::shared_ptr<LinkContext> context) { m_context = std::move(context); }
    const std::shared_ptr<LinkContext>& context() const { return m_context; }

    virtual void ParseByte(quint8 byte) = 0;
    virtual UpgradeReplySlots* ReplySlots() = 0;
    virtual void PrintParseState() = 0;
    // Closes every recording file; called in the worker's thread when it stops serving pages.
    virtual void endRecordings() = 0;

    // Back to hunting for a frame start.
    void InitParseStatus();

    // Raw buffers are written from the worker's own thread only (the upgrade engine): as slots, a
    // queued call could carry a pointer to a buffer that is gone by the time it runs.
    void slot_send_data(uint8_t* p, uint count);
    void PCan_Send(uint8_t* p, uint count);

    // Which transport this worker's link uses, once it was opened.
    bool isCanLink() const { return m_canOpen; }
    quint16 canChannel() const { return m_canChannel; }
    quint16 canBaudCode() const { return m_canBaudCode; }
    bool isSerialOpen() const;

Q_SIGNALS:
    void SignalSerialIsOpen(SerialState state);
    void SignalPCanIsOpen(SerialState status);
    void SignalPcanDataToFile(AhrsData attitude, int16_t index);

public Q_SLOTS:
    void slot_close_serial_port();
    void slot_open_serial_port();
    void slot_auto_connection_serial_port(bool status);
    void slot_send_cmd_long(QVariantList values);
    void slot_send_cmd_longs(QVariantList values, uint8_t times, uint32_t sleep_times);
    void slot_send_cmd_longs(QVariantList values, uint8_t times);
    void slot_send_cmd_longs(QVariantList values);
    void slot_send_cmd_ack(uint16_t cmd_id, uint16_t ack_id, uint16_t result);
    void slot_send_user_config(uint8_t cmd, float param, short rev1, uint8_t rev2);
    void slot_send_bl_cmd(uint16_t cmd, uint16_t cm1, uint16_t cm2, uint16_t cm3, uint16_t cm4, uint16_t cm5,
                          uint16_t cm6);
    void slot_send_data(uint8_t c);
    void slot_send_data(QByteArray ba);
    void slot_send_data(QString str);
    virtual void slot_on_read_data() = 0;
    void slot_close_pcan_port();
    void slot_open_pcan_port();
    void slot_connection_to_pcan();
    void readCAN();
    void handleCANMessage(TPCANMsg msg);
    // A bootloader dialogue may leave the port at its own rate; the module restarted in its
    // application talks at the link's. The run's end has already given the readers back.
    void slot_restore_baud_rate();

protected:
    // A long command frame goes out on the link's own transport: the CAN channel when it
    // is open, otherwise the serial port.
    void sendLongFrame(const QByteArray& frame);
    // Writes under the port mutex; counts the bytes when all were taken.
    bool writeSerial(const QByteArray& bytes, bool flush);
    void startVersionTimers();
    void stopVersionTimers();
    // Data-ready handler on or off; the table write polls the port itself meanwhile.
    void connectDataReady();
    void disconnectDataReady();
    // Only the upgrade engine reads the link during a run: the data-ready handler and the CAN
    // read tick are disconnected, the version and CAN read timers stopped.
    void detachReadersForUpgrade();
    // The CAN read tick on again (the run stopped it), when the channel is still open.
    void reattachCanReader();

    // Outside writes (the hubs' send signals) are refused while it is set: the upgrade engine
    // alone speaks to the bootloader, and its waits would let them in mid-dialogue.
    bool refusedDuringUpgrade() const;

    FrameParser m_parse;
    std::shared_ptr<LinkContext> m_context = std::make_shared<LinkContext>();
    bool m_upgradeActive = false;
    QSerialPort* m_serial_ptr = nullptr;
    bool m_versionReceived = false;
    quint16 m_lastCmdId = 0;

private:
    enum class Transport { None, Serial, Can };
    void createVersionTimers(Transport transport);
    void onVersionQueryTick();
    void onVersionTimeoutTick();
    bool openCanChannel();
    // The SocketCAN interface went down under the open link: says so, releases the channel and
    // reports the link lost.
    void closeDownNetwork();
    // Stops the CAN timers and releases the channel.
    void releaseCanChannel();
    void readAndDiscardPending();

    QMutex m_writeMutex;
    QTimer* m_versionQueryTimer = nullptr;
    QTimer* m_versionTimeoutTimer = nullptr;
    QTimer* m_canReadTimer = nullptr;
    PortLatency* m_latency = nullptr;
    Transport m_timerTransport = Transport::None;
    bool m_canOpen = false;
    CanDataAssembler m_canData;
    quint16 m_canChannel = 0;
    quint16 m_canBaudCode = 0;
    quint32 m_canTxId = 0;
};
