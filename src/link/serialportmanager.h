#pragma once

#include "linkcontext.h"

#include "core/portchoice.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <memory>

class LinkWorker;

// Forwards raw sends and ready-made long commands to the bound link worker. The bound worker is also the one
// that runs the pages' requests: the worker whose link opened last, until its link closes while another is
// open. A worker that stops serving ends its recordings, whose "off" would now go elsewhere. Buffers always
// cross to the worker's thread as copies (QByteArray): a raw pointer in a queued call could outlive the
// caller's buffer.
class SerialPortManager : public QObject {
    Q_OBJECT
public:
    static SerialPortManager* instance();

    static const QList<quint32>& baudList();

    // The system's serial ports, USB adapters first, then each existing path of extraPorts. Safe
    // from any thread; it takes tens of milliseconds (SerialPortScan runs it in a thread of its own).
    static QList<SerialPortEntry> listPorts(const QStringList& extraPorts);
    // listPorts with the extra ports set here.
    QList<SerialPortEntry> ports() const;
    // Their texts ("ttyUSB0 # FT232R USB UART [0403:6001]"): the port name up to the "#".
    QStringList portDescriptions() const;
    // Paths of virtual serial ports (a simulator's pseudo-terminal) that count as ports.
    void setExtraPorts(const QStringList& paths);
    QStringList extraPorts() const { return m_extraPorts; }

    // Binds worker when no worker is bound.
    void bindWorker(LinkWorker* worker);
    LinkWorker* worker() const;
    // From the connection panels, as their links open and close.
    void linkOpened(LinkWorker* worker);
    void linkClosed(LinkWorker* worker);
    // Whether a panel's link (serial or CAN) is open.
    bool hasOpenLink() const;
    // Whether worker runs page requests: it is bound, or none is. Safe from any thread.
    bool servesPageRequests(const LinkWorker* worker) const;
    // The bound worker's link (its configuration and figures, which the window shows); an idle
    // one, which never opens, while no worker is bound.
    std::shared_ptr<LinkContext> servedLink() const;
    // Every ModuleLink of the process, from its making to its end.
    void addLink(const std::shared_ptr<LinkContext>& link);
    void removeLink(const std::shared_ptr<LinkContext>& link);
    // A serial port is open or being opened on some link.
    bool serialOpenRequested() const;

    void sendByte(quint8 c);
    void sendBytes(const QByteArray& bytes);
    void sendUserConfig(quint8 cmd, float param, short rev1, quint8 rev2);
    void sendLongCommand(const QVariantList& list);
    void sendLongCommand(quint16 cmdId, float p1, float p2, quint32 p3, quint32 p4, int p5, int p6);

    // The bound worker's port back at the link's rate after a firmware run
    // (LinkWorker::slot_restore_baud_rate).
    void restoreBaudRate();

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
    void serve(LinkWorker* worker);

    QPointer<LinkWorker> m_worker; // lets a later worker bind once this one is gone
    // The bound worker, for the workers' own threads; compared, never followed.
    std::atomic<const LinkWorker*> m_pageWorker{nullptr};
    QMetaObject::Connection m_servedGone;
    QList<QPointer<LinkWorker>> m_openLinks;
    std::shared_ptr<LinkContext> m_idleLink = std::make_shared<LinkContext>();
    QList<std::shared_ptr<LinkContext>> m_links;
    QStringList m_extraPorts;
};
