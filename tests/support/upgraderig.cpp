/*
 * Runs firmware upgrades against a ModuleSimulator through a LinkWorkerThread registered with
 * SerialPortManager. Tests call open first, which starts the simulator's serial side and opens the
 * port in the worker's thread, then writeFirmware and start, which hands the request and a
 * FlashControl to the send hub as worker message Upgrade. Progress arrives as page messages that
 * reports and the waits read back; the destructor cancels any run, unregisters and stops the link,
 * then stops the simulator.
 */
#include "upgraderig.h"

#include "core/firmwarecipher.h"
#include "core/firmwarekey.h"
#include "core/protocolids.h"
#include "link/linkworkerthread.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"

#include <QFile>

UpgradeRig::UpgradeRig(SimOptions options) : m_sim(std::make_unique<ModuleSimulator>(options)) {}

UpgradeRig::~UpgradeRig() {
    // A run still going (a test that failed) ends at its next look at its control.
    cancel();
    if (m_link) {
        SerialPortManager::instance()->removeLink(m_link->worker()->context());
        m_link->stop();
    }
    m_sim->stop();
}

QByteArray UpgradeRig::plainImage(int size, quint8 byte5, quint8 byte6) {
    QByteArray image(size, '\0');
    // A linear congruential sequence from a fixed seed, so every call with the same size gives the
    // same bytes; each byte is the state's top eight bits.
    quint32 state = 0x12345678;
    for (int i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        image[i] = char(state >> 24);
    }
    // Images of 6 bytes or fewer carry no type bytes.
    if (size > 6) {
        image[5] = char(byte5);
        image[6] = char(byte6);
    }
    return image;
}

QString UpgradeRig::writeFirmware(const QByteArray& plain, const QString& name) {
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(FirmwareCipher::encipher(plain, FirmwareKey::current()));
    return file.fileName();
}

bool UpgradeRig::open() {
    m_path = m_sim->startSerial(nullptr);
    if (m_path.isEmpty())
        return false;
    m_link = std::make_unique<LinkWorkerThread>();
    LinkConfig config;
    config.port = m_path;
    // The worker opens the simulator's device path, with the rest of LinkConfig left at its
    // defaults.
    m_link->worker()->context()->setConfig(config);
    m_link->worker()->context()->openRequested = true;
    // The pages ask the hub whether a serial port is open, as they do for a panel's link.
    SerialPortManager::instance()->addLink(m_link->worker()->context());
    int state = -1;
    // The lambda writes a local through a reference, so the connection is removed again before
    // open returns; m_sim serves only as the context object.
    QObject::connect(m_link->worker(), &LinkWorker::SignalSerialIsOpen, m_sim.get(),
                     [&state](SerialState s) { state = s; });
    m_link->start(&LinkWorker::slot_open_serial_port);
    // Any SignalSerialIsOpen answer ends the wait; only SerialOpened counts as success.
    const bool opened = PageMessageLog::waitFor([&state] { return state != -1; }, 10000);
    QObject::disconnect(m_link->worker(), &LinkWorker::SignalSerialIsOpen, m_sim.get(), nullptr);
    return opened && state == SerialOpened;
}

void UpgradeRig::start(quint32 mode, const QString& firmwarePath, quint32 baudRate, FlashControlPtr control) {
    UpLoadData request;
    request.upgradeMode = mode;
    request.baudRate = baudRate;
    request.filePath = firmwarePath;
    start(request, std::move(control));
}

void UpgradeRig::cancel() {
    if (m_run)
        m_run->cancel();
}

LinkWorker* UpgradeRig::worker() const {
    return m_link ? m_link->worker() : nullptr;
}

bool UpgradeRig::closePort() {
    int state = -1;
    QObject::connect(m_link->worker(), &LinkWorker::SignalSerialIsOpen, m_sim.get(),
                     [&state](SerialState s) { state = s; });
    // Queued, so the close runs in the worker's own thread.
    QMetaObject::invokeMethod(m_link->worker(), &LinkWorker::slot_close_serial_port, Qt::QueuedConnection);
    // Only SerialClosed ends this wait; other states leave it running until the time-out.
    const bool closed = PageMessageLog::waitFor([&state] { return state == SerialClosed; }, 10000);
    QObject::disconnect(m_link->worker(), &LinkWorker::SignalSerialIsOpen, m_sim.get(), nullptr);
    return closed;
}

void UpgradeRig::start(const UpLoadData& request, FlashControlPtr control) {
    m_log.clear();
    // The run kept in m_run is what cancel and answerBatchConfirm act on.
    m_run = control ? std::move(control) : std::make_shared<FlashControl>();
    SendDataHandleManager::instance()->followUpgrade(m_run);
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(
        WorkerMessage::Upgrade, QVariant::fromValue(request), QVariant::fromValue(m_run));
}

void UpgradeRig::answerBatchConfirm(int answer) {
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                     m_sim.get(), [this, answer](int id, const QVariant&, const QVariant&) {
                         if (id == PageMessage::BatchConfirm && m_run)
                             m_run->answerModuleCount(answer == 1);
                     });
}

quint32 UpgradeRig::mostModulesFound() const {
    quint32 most = 0;
    // A report's found count is finished plus remaining, e.g. 2 done and 3 left makes 5.
    for (const UpgradeReport& report : reports())
        most = qMax(most, report.finished + report.remaining);
    return most;
}

QList<UpgradeReport> UpgradeRig::reportsIn(const PageMessageLog& log) {
    QList<UpgradeReport> list;
    for (const PageMessageLog::Message& message : log.withId(PageMessage::UpgradeProgress)) {
        const auto info = message.var1.value<UpgradeProcessInformation>();
        // Each report takes finished, remaining, progress and status from var1 and the text from
        // var2.
        list.append({info.finished, info.remaining, info.progress, info.status, message.var2.toString()});
    }
    return list;
}

bool UpgradeRig::anyText(const QString& text) const {
    for (const UpgradeReport& report : reports()) {
        if (report.text == text)
            return true;
    }
    return false;
}

bool UpgradeRig::waitForEnd(int timeoutMs) {
    return PageMessageLog::waitFor(
        [this] {
            for (const UpgradeReport& report : reports()) {
                if (report.progress == 100 || report.status != UpgradeStatus::Running)
                    return true;
            }
            return false;
        },
        timeoutMs);
}
