#pragma once

#include "core/portchoice.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <atomic>

class WorkerThread;

// Forwards raw sends and ready-made long commands to the bound link worker, and holds
// the link settings of the CAN channel. The bound worker is also the one that runs the pages'
// requests: the worker whose link opened last, until its link closes while another is open.
// A worker that stops serving ends its recordings, whose "off" would now go elsewhere.
// Buffers always cross to the worker's thread as copies (QByteArray): a raw pointer in a
// queued call could outlive the caller's buffer.
class SerialPortManager : public QObject {
    Q_OBJECT
public:
    static SerialPortManager* instance();

    static const QList<quint32>& baudList();

    // The system's serial ports, USB adapters first, then each existing path of the extra ports.
    QList<SerialPortEntry> ports() const;
    // Their texts ("ttyUSB0 # FT232R USB UART [0403:6001]"): the port name up to the "#".
    QStringList portDescriptions() const;
    // Paths of virtual serial ports (a simulator's pseudo-terminal) that count as ports.
    void setExtraPorts(const QStringList& paths);

    // Binds worker when no worker is bound.
    void bindWorker(WorkerThread* worker);
    WorkerThread* worker() const;
    // From the connection panels, as their links open and close.
    void linkOpened(WorkerThread* worker);
    void linkClosed(WorkerThread* worker);
    // Whether a panel's link (serial or CAN) is open.
    bool hasOpenLink() const;
    // Whether worker runs page requests: it is bound, or none is. Safe from any thread.
    bool servesPageRequests(const WorkerThread* worker) const;

    void sendByte(quint8 c);
    void sendBytes(const QByteArray& bytes);
    void sendUserConfig(quint8 cmd, float param, short rev1, quint8 rev2);
    void sendLongCommand(const QVariantList& list);
    void sendLongCommand(quint16 cmdId, float p1, float p2, quint32 p3, quint32 p4, int p5, int p6);

    // The bound worker's port back at the link's rate after a firmware run
    // (WorkerThread::slot_restore_baud_rate).
    void restoreBaudRate();

    quint32 baudRate() const { return m_baudRate; }
    void setBaudRate(quint32 baud) { m_baudRate = baud; }
    quint16 canChannel() const { return m_canChannel; }
    void setCanChannel(quint16 channel) { m_canChannel = channel; }
    quint16 canBaudCode() const { return m_canBaudCode; }
    void setCanBaudCode(quint16 code) { m_canBaudCode = code; }
    quint32 canTxId() const { return m_canTxId; }
    void setCanTxId(quint32 id) { m_canTxId = id; }

Q_SIGNALS:
    void SignalSendAtC(QString at_command);
    void SignalSendC(uint8_t c);
    void SignalSendBytes(QByteArray ba);
    void SignalSendUserConfig(uint8_t cmd, float param, short rev1, uint8_t rev2);
    void SignalSendBLCMD(uint16_t cmd, uint16_t cm1, uint16_t cm2, uint16_t cm3, uint16_t cm4, uint16_t cm5,
                         uint16_t cm6);
    void SignalSendLongCmdToImuWorker(QVariantList list);
    void SignalSendLongCmdsToImuWorker(QVariantList list, uint8_t times, uint32_t send_number);
    void SignalSendCmdAck(uint16_t cmd_id, uint16_t ack_id, uint16_t result);

private:
    SerialPortManager() = default;
    void serve(WorkerThread* worker);

    quint32 m_baudRate = 0;
    QPointer<WorkerThread> m_worker; // lets a later worker bind once this one is gone
    // The bound worker, for the workers' own threads; compared, never followed.
    std::atomic<const WorkerThread*> m_pageWorker{nullptr};
    QMetaObject::Connection m_servedGone;
    QList<QPointer<WorkerThread>> m_openLinks;
    quint16 m_canChannel = 0;
    quint16 m_canBaudCode = 0;
    quint32 m_canTxId = 0;
    QStringList m_extraPorts;
};
