/*
 * Owns one link from the GUI thread. It holds the shared link context, starts the worker thread on
 * the first open, and after that queues open and close calls into the worker. The worker's state
 * reports set the link's state, inform the serial port manager and are passed on as stateReported.
 * A one-second watch checks that an open serial device still exists, and a baud search tries rates
 * in turn until data is seen.
 */
#include "modulelink.h"

#include "canadapter.h"
#include "imulinkworker.h"
#include "linkworkerthread.h"
#include "serialportmanager.h"

#include "core/commonfunctions.h"
#include "core/log.h"

#include <QFileInfo>
#include <QSemaphore>
#include <QSerialPortInfo>
#include <QTimer>
#include <algorithm>

namespace {
constexpr int kDeviceWatchIntervalMs = 1000;
} // namespace

ModuleLink::ModuleLink(QObject* parent) : QObject(parent), m_deviceWatch(new QTimer(this)) {
    m_deviceWatch->setInterval(kDeviceWatchIntervalMs);
    connect(m_deviceWatch, &QTimer::timeout, this, &ModuleLink::checkDevice);
    SerialPortManager::instance()->addLink(m_context);
}

// The link's thread ends with its LinkWorkerThread.
ModuleLink::~ModuleLink() {
    SerialPortManager::instance()->removeLink(m_context);
}

LinkWorker* ModuleLink::worker() const {
    return m_link ? m_link->worker() : nullptr;
}

// The call is queued into the worker's thread and does nothing without a worker. Queued calls run
// in order, so a later call sees the earlier one done.
template <typename Fn> void ModuleLink::inWorker(Fn fn) {
    if (LinkWorker* w = worker())
        QMetaObject::invokeMethod(
            w, [w, fn] { fn(w); }, Qt::QueuedConnection);
}

void ModuleLink::startWorker() {
    m_link = std::make_unique<LinkWorkerThread>();
    LinkWorker* w = m_link->worker();
    w->setContext(m_context);
    SerialPortManager::instance()->bindWorker(w);
    connect(w, &LinkWorker::SignalSerialIsOpen, this, &ModuleLink::onWorkerState);
    connect(w, &LinkWorker::SignalPCanIsOpen, this, &ModuleLink::onWorkerState);
    // The first open picks the slot that runs as the thread starts, using CAN or serial by the
    // configuration.
    m_link->start(isCan() ? &LinkWorker::slot_connection_to_pcan : &LinkWorker::slot_open_serial_port);
}

// dataSeen is cleared so that only data from this open counts. The CAN plugin is set before the
// worker opens the channel.
void ModuleLink::open() {
    const LinkConfig link = config();
    m_context->dataSeen = false;
    // Set before the worker opens the port: it reports a failure while the flag is clear.
    m_context->openRequested = true;
    m_state = State::Opening;
    if (link.can && !link.plugin.isEmpty())
        pcan::setPlugin(link.plugin);
    if (!m_link)
        startWorker();
    else if (link.can)
        inWorker([](LinkWorker* w) { w->slot_open_pcan_port(); });
    else
        inWorker([](LinkWorker* w) { w->slot_open_serial_port(); });
}

// openRequested is cleared first, so an open still waiting in the queue reports failure instead of
// opening.
void ModuleLink::close() {
    m_context->openRequested = false;
    if (isCan())
        inWorker([](LinkWorker* w) { w->slot_close_pcan_port(); });
    else
        inWorker([](LinkWorker* w) { w->slot_close_serial_port(); });
}

// Returns true at once without a worker. Otherwise it returns true when the worker reaches the
// release, which is queued behind the close and so runs only after the close has finished within
// timeoutMs.
bool ModuleLink::closeAndWait(int timeoutMs) {
    if (!worker())
        return true;
    // Shared, so a close that ends after the time-out still has its semaphore.
    const auto closed = std::make_shared<QSemaphore>();
    close();
    inWorker([closed](LinkWorker*) { closed->release(); });
    return closed->tryAcquire(1, timeoutMs);
}

bool ModuleLink::stop() {
    m_deviceWatch->stop();
    return !m_link || m_link->stop();
}

// CanLost becomes Lost. Failed opens and every other report become Closed. The device watch runs
// only for an open serial link.
void ModuleLink::onWorkerState(SerialState state) {
    auto* w = qobject_cast<LinkWorker*>(sender());
    if (!w)
        return;
    SerialPortManager* hub = SerialPortManager::instance();
    switch (state) {
    case SerialOpened:
    case CanOpened:
        m_state = State::Open;
        hub->linkOpened(w);
        if (state == SerialOpened)
            m_deviceWatch->start();
        break;
    case CanLost:
        m_state = State::Lost;
        m_deviceWatch->stop();
        hub->linkClosed(w);
        break;
    case SerialOpenFailed:
    case CanOpenFailed:
        // The open did not happen: the device watch and the pages must not think it did. A baud
        // search goes on to its next rate.
        if (!m_searching)
            m_context->openRequested = false;
        Q_FALLTHROUGH();
    default:
        m_state = State::Closed;
        m_deviceWatch->stop();
        hub->linkClosed(w);
        break;
    }
    Q_EMIT stateReported(state);
}

// A CAN link, or a port path that exists as a file, is never gone by this check.
bool ModuleLink::deviceGone() const {
    const LinkConfig link = config();
    if (link.can || QFileInfo::exists(link.port))
        return false;
    // Ports that are not files (COM ports, or a name without its /dev) are found by the
    // system's port list.
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    return std::none_of(ports.begin(), ports.end(), [&link](const QSerialPortInfo& info) {
        return info.portName() == link.port || info.systemLocation() == link.port;
    });
}

void ModuleLink::checkDevice() {
    if (!m_context->openRequested || !deviceGone())
        return;
    m_deviceWatch->stop();
    m_state = State::Lost;
    Q_EMIT deviceLost();
}

// Rates wrap by step modulo count: {9600, 115200} tries 9600, 115200, 9600 and so on until data is
// seen or the search is cancelled. Each step sets the rate, opens, waits stepMs, and then either
// returns the rate or closes. An empty list returns 0 at once.
quint32 ModuleLink::searchBaud(const QList<quint32>& rates, int stepMs,
                               const std::function<void(quint32)>& trying) {
    m_searching = true;
    m_context->dataSeen = false;
    // The worker refuses to open while no open was requested.
    m_context->openRequested = true;
    m_state = State::Opening;
    for (int step = 0; m_searching && !rates.isEmpty(); ++step) {
        const quint32 rate = rates[step % rates.size()];
        LinkConfig link = config();
        link.baud = qint32(rate);
        setConfig(link);
        if (trying)
            trying(rate);
        if (m_link)
            inWorker([](LinkWorker* w) { w->slot_auto_connection_serial_port(true); });
        else
            startWorker();
        CommonFunctions::delayMs(stepMs);
        if (m_context->dataSeen) {
            m_searching = false;
            return rate;
        }
        if (!m_searching)
            break;
        inWorker([](LinkWorker* w) { w->slot_auto_connection_serial_port(false); });
    }
    m_context->openRequested = false;
    return 0;
}

// The search loop sees the cleared flag after its current wait and stops; the port is closed
// meanwhile.
void ModuleLink::cancelBaudSearch() {
    if (!m_searching)
        return;
    m_searching = false;
    inWorker([](LinkWorker* w) { w->slot_auto_connection_serial_port(false); });
}

// Only an ImuLinkWorker switches recordings; any other worker ignores the request.
void ModuleLink::switchRecording(RecordingFiles::Slot slot, bool on, const QString& path) {
    inWorker([slot, on, path](LinkWorker* w) {
        if (auto* imu = qobject_cast<ImuLinkWorker*>(w))
            imu->switchRecording(slot, on, path);
    });
}
