/*
 * Keeps two things: the serial ports offered to the user, and the LinkWorker that carries page
 * traffic. linkOpened and linkClosed maintain m_openLinks and call serve. serve moves every send
 * signal's connection to the new worker, ends the previous worker's recordings in that worker's
 * own thread, and publishes the new worker through an atomic so worker threads can call
 * servesPageRequests. The send methods emit only while a worker is bound, so a send with none
 * bound is dropped. Registered LinkContexts, together with the idle one, answer
 * serialOpenRequested.
 */
#include "serialportmanager.h"

#include "linkworker.h"
#include "recvdatahandlemanager.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

SerialPortManager* SerialPortManager::instance() {
    // Created on first use and never deleted, so it lives until the process ends.
    static SerialPortManager* hub = new SerialPortManager;
    return hub;
}

const QList<quint32>& SerialPortManager::baudList() {
    static const QList<quint32> rates{9600, 57600, 115200, 230400, 460800, 500000, 921600, 1500000, 2000000};
    return rates;
}

QList<SerialPortEntry> SerialPortManager::ports() const {
    return listPorts(m_extraPorts);
}

QList<SerialPortEntry> SerialPortManager::listPorts(const QStringList& extraPorts) {
    QList<SerialPortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        // Windows appends "(COM3)" to the description; the name says it already.
        ports.append({info.portName(), info.description().section('(', 0, 0).trimmed(),
                      info.vendorIdentifier(), info.productIdentifier(), info.hasVendorIdentifier()});
    }
    // Only system ports are sorted. Extra paths are appended after the sort, so they always come
    // last, in the order given, and a path that does not exist on disk is left out.
    sortPorts(ports);
    for (const QString& path : extraPorts)
        if (QFileInfo::exists(path))
            ports.append({path, QString(), 0, 0, false});
    return ports;
}

QStringList SerialPortManager::portDescriptions() const {
    QStringList descriptions;
    for (const SerialPortEntry& port : ports())
        descriptions << port.text();
    return descriptions;
}

void SerialPortManager::setExtraPorts(const QStringList& paths) {
    m_extraPorts = paths;
}

void SerialPortManager::bindWorker(LinkWorker* worker) {
    // Binds only when nothing is bound. m_worker is a QPointer, so it reads null again once the
    // bound worker is destroyed, and a later bindWorker can then take over.
    if (m_worker || !worker)
        return;
    serve(worker);
}

void SerialPortManager::linkOpened(LinkWorker* worker) {
    // The duplicate check keeps a second open of the same worker from adding a second entry, so
    // one removeAll in linkClosed is enough to clear it.
    if (!m_openLinks.contains(worker))
        m_openLinks.append(worker);
    serve(worker);
}

void SerialPortManager::linkClosed(LinkWorker* worker) {
    m_openLinks.removeAll(worker);
    // Entries whose workers were destroyed have turned null; dropping them here means last() below
    // is a live worker.
    m_openLinks.removeAll(nullptr);
    // A closed link keeps serving while no other is open: its recordings are switched off there.
    if (m_worker == worker && !m_openLinks.isEmpty())
        serve(m_openLinks.last());
}

bool SerialPortManager::hasOpenLink() const {
    // Each QPointer is checked rather than only the list's size, because an entry turns null when
    // its worker is destroyed without linkClosed.
    return std::any_of(m_openLinks.begin(), m_openLinks.end(),
                       [](const QPointer<LinkWorker>& link) { return !link.isNull(); });
}

bool SerialPortManager::servesPageRequests(const LinkWorker* worker) const {
    const LinkWorker* serving = m_pageWorker.load();
    // An empty m_pageWorker counts as serving, so every worker answers page requests while none is
    // bound, for example after the bound one is destroyed.
    return !serving || serving == worker;
}

std::shared_ptr<LinkContext> SerialPortManager::servedLink() const {
    // While no worker is bound, callers get m_idleLink, which is never opened.
    return m_worker ? m_worker->context() : m_idleLink;
}

void SerialPortManager::addLink(const std::shared_ptr<LinkContext>& link) {
    m_links.append(link);
}

void SerialPortManager::removeLink(const std::shared_ptr<LinkContext>& link) {
    m_links.removeAll(link);
}

bool SerialPortManager::serialOpenRequested() const {
    auto requested = [](const std::shared_ptr<LinkContext>& link) {
        // CAN links are excluded, so only a serial open that is requested or under way counts.
        return link->openRequested && !link->config().can;
    };
    return requested(m_idleLink) || std::any_of(m_links.cbegin(), m_links.cend(), requested);
}

void SerialPortManager::serve(LinkWorker* worker) {
    if (!worker || m_worker == worker)
        return;
    if (LinkWorker* previous = m_worker) {
        // All connections from this manager to the previous worker are dropped before the new
        // worker is connected, so no send reaches two workers.
        disconnect(this, nullptr, previous, nullptr);
        // Queued, so endRecordings runs in the previous worker's own thread rather than in the
        // caller's.
        QMetaObject::invokeMethod(
            previous, [previous] { previous->endRecordings(); }, Qt::QueuedConnection);
    }
    m_worker = worker;
    // This is the copy read from worker threads; m_worker, a QPointer, is only for this object's
    // thread.
    m_pageWorker = worker;
    RecvDataHandleManager::instance()->setPageLink(worker->context()->id());
    // Once it is gone, every worker hears the pages again until the next one is bound.
    disconnect(m_servedGone);
    // Direct connection, so the clearing happens in whatever thread destroys the worker. The
    // captured pointer is only compared and never dereferenced.
    m_servedGone = connect(
        worker, &QObject::destroyed, this,
        [this, worker] {
            const LinkWorker* gone = worker;
            // compare_exchange clears the value only if it still holds this worker. If another
            // worker was served since, its binding is not undone.
            if (m_pageWorker.compare_exchange_strong(gone, nullptr))
                RecvDataHandleManager::instance()->setPageLink(0);
        },
        Qt::DirectConnection);
    // Disconnect first so a pair is never connected twice.
    auto rebind = [this](auto signal, auto slot) {
        // Disconnecting the exact pair first makes repeated serve calls idempotent, so a pair
        // never carries a signal twice.
        disconnect(this, signal, m_worker, slot);
        connect(this, signal, m_worker, slot);
    };
    rebind(&SerialPortManager::SignalSendAtC, qOverload<QString>(&LinkWorker::slot_send_data));
    rebind(&SerialPortManager::SignalSendC, qOverload<uint8_t>(&LinkWorker::slot_send_data));
    rebind(&SerialPortManager::SignalSendBytes, qOverload<QByteArray>(&LinkWorker::slot_send_data));
    rebind(&SerialPortManager::SignalSendUserConfig, &LinkWorker::slot_send_user_config);
    rebind(&SerialPortManager::SignalSendBLCMD, &LinkWorker::slot_send_bl_cmd);
    rebind(&SerialPortManager::SignalSendLongCmdToImuWorker, &LinkWorker::slot_send_cmd_long);
    rebind(&SerialPortManager::SignalSendLongCmdsToImuWorker,
           qOverload<QVariantList, uint8_t, uint32_t>(&LinkWorker::slot_send_cmd_longs));
    rebind(&SerialPortManager::SignalSendCmdAck, &LinkWorker::slot_send_cmd_ack);
}

void SerialPortManager::sendByte(quint8 c) {
    // With no bound worker the byte is dropped; the same holds for each send method below.
    if (m_worker)
        Q_EMIT SignalSendC(c);
}

void SerialPortManager::sendBytes(const QByteArray& bytes) {
    if (m_worker)
        Q_EMIT SignalSendBytes(bytes);
}

void SerialPortManager::sendUserConfig(quint8 cmd, float param, short rev1, quint8 rev2) {
    if (m_worker)
        Q_EMIT SignalSendUserConfig(cmd, param, rev1, rev2);
}

void SerialPortManager::sendLongCommand(const QVariantList& list) {
    if (m_worker)
        Q_EMIT SignalSendLongCmdToImuWorker(list);
}

void SerialPortManager::sendLongCommand(quint16 cmdId, float p1, float p2, quint32 p3, quint32 p4, int p5,
                                        int p6) {
    // Packs the command into a seven-entry list in argument order, with cmdId widened to int. For
    // example, (5, 1.0, 0, 0, 0, 0, 0) becomes {5, 1.0f, 0.0f, 0u, 0u, 0, 0}.
    sendLongCommand(QVariantList{int(cmdId), p1, p2, p3, p4, p5, p6});
}

void SerialPortManager::restoreBaudRate() {
    if (m_worker)
        QMetaObject::invokeMethod(m_worker, &LinkWorker::slot_restore_baud_rate, Qt::QueuedConnection);
}

LinkWorker* SerialPortManager::worker() const {
    return m_worker;
}
