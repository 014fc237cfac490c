/*
 * Joins Qt's virtualcan bus as the module, sends framed messages as extended CAN frames and
 * gathers the data frames it receives. Frames on the host id are joined in arrival order and
 * emitted as one received chunk per read batch; every other data frame goes out through
 * otherFrame. When the device drops to unconnected, the single-shot rejoin timer tries to join
 * again after 250 ms, and every failed connect schedules another try.
 */
#include "canbusport.h"

#include "core/frames.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <cstring>

namespace {
constexpr int kRejoinDelayMs = 250;
}

CanBusPort::CanBusPort(const QString& interfaceName, quint32 hostId, QObject* parent)
    : QObject(parent), m_interface(interfaceName), m_hostId(hostId) {
    m_rejoinTimer.setSingleShot(true);
    m_rejoinTimer.setInterval(kRejoinDelayMs);
    connect(&m_rejoinTimer, &QTimer::timeout, this, &CanBusPort::join);
}

CanBusPort::~CanBusPort() {
    close();
}

bool CanBusPort::open(QString* error) {
    // Any earlier device is dropped first, so open can be called again after a failure or an
    // unplug.
    close();
    QString createError;
    m_device = QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), m_interface, &createError);
    if (!m_device) {
        *error = QStringLiteral("cannot create the virtual CAN device: ") + createError;
        return false;
    }
    m_device->setParent(this);
    // The plugin knows can0 and can1 (or tcp://host:port/canN for a bus on another port);
    // it flags other names here but would still connect them.
    if (m_device->error() != QCanBusDevice::NoError) {
        *error = m_device->errorString();
        close();
        return false;
    }
    connect(m_device, &QCanBusDevice::stateChanged, this,
            [this](QCanBusDevice::CanBusDeviceState state) { onStateChanged(state); });
    connect(m_device, &QCanBusDevice::framesReceived, this, &CanBusPort::readFrames);
    if (!m_device->connectDevice()) {
        *error = QStringLiteral("cannot join the virtual CAN bus: ") + m_device->errorString();
        close();
        return false;
    }
    return true;
}

void CanBusPort::close() {
    m_rejoinTimer.stop();
    if (!m_device)
        return;
    // Signals are cut before disconnectDevice, so its change to unconnected does not restart the
    // rejoin timer for a port that is closing.
    m_device->disconnect(this);
    if (m_device->state() != QCanBusDevice::UnconnectedState)
        m_device->disconnectDevice();
    delete m_device;
    m_device = nullptr;
}

bool CanBusPort::isConnected() const {
    return m_device && m_device->state() == QCanBusDevice::ConnectedState;
}

void CanBusPort::onStateChanged(int state) {
    if (state == QCanBusDevice::ConnectedState)
        Q_EMIT connected();
    else if (state == QCanBusDevice::UnconnectedState)
        m_rejoinTimer.start(); // the process hosting the bus went away
}

void CanBusPort::join() {
    // Only an unconnected device is rejoined. A failed connect schedules another try 250 ms later,
    // and a successful one reports through stateChanged.
    if (m_device && m_device->state() == QCanBusDevice::UnconnectedState && !m_device->connectDevice())
        m_rejoinTimer.start();
}

void CanBusPort::writeFramed(const QByteArray& frame, quint32 id) {
    for (const QByteArray& piece : frames::cutForCan(frame)) {
        TPCANMsg message;
        message.ID = id;
        // Type 2 marks an extended identifier, which writeMessage turns into the extended frame
        // format.
        message.MSGTYPE = 2;
        message.LEN = quint8(piece.size());
        std::memcpy(message.DATA, piece.constData(), size_t(piece.size()));
        writeMessage(message);
    }
}

void CanBusPort::writeMessage(const TPCANMsg& message) {
    // Messages written while not connected are dropped, not queued.
    if (!isConnected())
        return;
    QCanBusFrame frame(message.ID,
                       QByteArray(reinterpret_cast<const char*>(message.DATA), qMin<int>(message.LEN, 8)));
    frame.setExtendedFrameFormat(message.MSGTYPE == 2);
    m_device->writeFrame(frame);
}

void CanBusPort::readFrames() {
    QByteArray bytes;
    // All pending frames are read in one pass, and non-data frames are skipped.
    while (m_device->framesAvailable()) {
        const QCanBusFrame frame = m_device->readFrame();
        if (frame.frameType() != QCanBusFrame::DataFrame)
            continue;
        if (frame.frameId() == m_hostId)
            bytes.append(frame.payload().left(frames::kCanPieceSize));
        else
            Q_EMIT otherFrame(frame.frameId(), frame.payload());
    }
    // A batch that holds only frames on other identifiers emits no received signal.
    if (!bytes.isEmpty())
        Q_EMIT received(bytes);
}
