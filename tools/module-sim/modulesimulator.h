#pragma once

// A software stand-in for the sensor module. It answers the host's long commands, streams
// measurements at a fixed rate and keeps a parameter table, over a pseudo-terminal, the
// virtual CAN bus, or both. Runs in the thread that owns it, driven by its event loop.

#include "canbusport.h"
#include "core/frameparser.h"
#include "faultinjector.h"
#include "parametertable.h"
#include "ptyport.h"
#include "sentlog.h"
#include "simadapter.h"
#include "simbootloader.h"
#include "simoptions.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>

class ModuleSimulator : public QObject {
    Q_OBJECT
public:
    explicit ModuleSimulator(const SimOptions& options, QObject* parent = nullptr);
    ~ModuleSimulator() override;

    // Opens a pseudo-terminal and serves the module's serial side on it. Returns the
    // device path the host opens, or an empty string with *error set (when given).
    QString startSerial(QString* error);
    // Joins the virtual CAN bus; canConnected() follows once the bus is joined. False with
    // *error set (when given) for an interface the plugin does not know.
    bool startCan(QString* error);
    // Closes every transport and stops the stream.
    void stop();
    // Closes the pseudo-terminal as a pulled adapter does (also --unplug-after).
    void unplugSerial();
    // Leaves the CAN bus as a module whose adapter was pulled: it says nothing more there.
    void unplugCan();

    bool isCanConnected() const { return m_can.isConnected(); }
    const ParameterTable& parameters() const { return m_table; }
    const SimBootloader& bootloader() const { return m_bootloader; }
    // The USB-CAN adapter the serial side is with --adapter, else null.
    const SimAdapter* adapter() const { return m_adapter.get(); }

Q_SIGNALS:
    // A long command arrived from the host, before it is handled.
    void commandReceived(quint16 id);
    // Bytes arrived on the serial side, as they came, before any parsing.
    void serialBytesReceived(const QByteArray& bytes);
    // A text command arrived on the serial side ("AT+PDRRESET\r\n"), before it is handled.
    void textCommandReceived(const QByteArray& text);
    void canConnected(const QString& interfaceName);
    // The pseudo-terminal was closed by --unplug-after or --unplug-on-command.
    void serialUnplugged();
    // The CAN bus was left by --unplug-on-command.
    void canUnplugged();
    // The serial side left the application for its bootloader (true) or came back (false).
    void bootloaderActive(bool active);
    // No transport is left open.
    void finished();

private:
    enum class Link { Serial, Can };

    void startStream();
    void onBytes(Link link, const QByteArray& bytes);
    void handleCommand(Link link, quint16 id, const quint8* payload, quint32 length);
    void setStreamMode(int mode);
    void answer(Link link, const QVector<QByteArray>& frames);
    // The acknowledge (unless withheld) and what follows it, after the acknowledge delay.
    void acknowledge(Link link, quint16 commandId, quint16 result, const QVector<QByteArray>& then = {});
    QByteArray ackFrame(quint16 commandId, quint16 result) const;
    // spoilCrc: entry 126 is sent wrong, as a line might damage it.
    QByteArray parameterFrame(int index, bool spoilCrc = false) const;
    QByteArray versionFrame() const;
    QByteArray firmwareInfoFrame() const;
    QByteArray calibrationFrame() const;

    void sendReply(Link link, QByteArray frame);
    void sendStreamFrame(QByteArray frame, bool tunnelOnCan);
    void sendStreamCanMessages(QVector<TPCANMsg> messages);
    void onStreamTick();
    void sendSample(quint64 sample);
    // What the module streams: its sensor's reading less the calibration entries it applies.
    AhrsData calibrated(AhrsData record) const;
    void publishCalibration();
    void findTextCommands(const QByteArray& bytes);
    // The bootloader runs its dialogue on the link it was entered from.
    void enterBootloader(Link link);
    // The identifier switch of a module addressed as 0x18EA9926, made before its CAN bootloader.
    void onOtherCanFrame(quint32 id, const QByteArray& payload);
    // Whether the serial bytes so far end a legacy reset frame.
    bool legacyResetSeen(const QByteArray& bytes);

    const SimOptions m_options;
    const ParameterTable m_defaults; // what command 15 restores
    ParameterTable m_table;
    int m_tableAnswers = 0; // table requests answered so far
    FaultInjector m_faults;
    SimOptions::Stream m_stream;
    PtyPort m_pty;
    CanBusPort m_can;
    bool m_canStarted = false;
    bool m_canAnnounced = false;
    FrameParser m_serialParser{0x55, 0xAA};
    FrameParser m_canParser{0x55, 0xAA};
    SimBootloader m_bootloader;
    Link m_bootLink = Link::Serial;
    quint32 m_canBootReplyId; // the CAN bootloader answers on this identifier
    bool m_canSwitchRequested = false;
    QByteArray m_serialTail; // the last bytes, for the legacy reset frames
    std::unique_ptr<SimAdapter> m_adapter;

    QTimer m_streamTimer;
    QElapsedTimer m_streamClock;
    quint64 m_nextSample = 0;
    quint64 m_trackStartSample = 0; // the pedestrian track restarts here
    quint64 m_facesStartSample = 0; // --positions: the first face is shown from here
    QByteArray m_textTail;          // serial bytes that may begin a text command
    QTimer m_calibTimer;
    QTimer m_unplugTimer;
    SentLog m_sentLog;
};
