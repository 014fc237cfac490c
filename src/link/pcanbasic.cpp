/*
 * Provides a small channel API with numeric status codes (initialize, read, write, reset,
 * uninitialize, error texts) on top of Qt's CAN bus plug-ins. One mutex-guarded, process-wide
 * registry maps each channel handle to the QCanBusDevice opened for it. That registry owns the
 * device from a successful initialize until uninitialize deletes it. The other calls look the
 * device up by handle and return kIllHandle when none is open. The plug-in in use, peakcan unless
 * setPlugin changed it, is read at initialize time, so a change affects only channels opened
 * afterwards.
 */
#include "pcanbasic.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMap>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <memory>

namespace pcan {

namespace {

constexpr int kConnectTimeoutMs = 2000;

// The mutex guards both the plug-in name and the map. The map holds raw owning pointers, released
// from a unique_ptr in initialize and deleted in uninitialize.
struct Channels {
    QMutex mutex;
    QString plugin = QStringLiteral("peakcan");
    QMap<TPCANHandle, QCanBusDevice*> open;
};

Channels& channels() {
    static Channels instance;
    return instance;
}

// Returns null for a channel that is not open. The lock is held only for the lookup.
QCanBusDevice* openDevice(TPCANHandle channel) {
    Channels& c = channels();
    QMutexLocker lock(&c.mutex);
    return c.open.value(channel, nullptr);
}

// Zero for a code that is not in kBaudEntries; initialize reports that as kIllHardware.
int bitRateOf(TPCANBaudrate code) {
    for (const BaudEntry& entry : kBaudEntries)
        if (entry.code == code)
            return entry.bitRate;
    return 0;
}

// Connecting is asynchronous for network-backed plugins; the library's open is not.
bool waitConnected(QCanBusDevice* device) {
    // Each pass runs a local event loop that ends on the device's next state change or after 5 ms.
    // The device can thus move on, and the wait stops within the 2 s deadline.
    const QDeadlineTimer deadline(kConnectTimeoutMs);
    while (device->state() == QCanBusDevice::ConnectingState && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        QObject::connect(device, &QCanBusDevice::stateChanged, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return device->state() == QCanBusDevice::ConnectedState;
}

} // namespace

void setPlugin(const QString& name) {
    Channels& c = channels();
    QMutexLocker lock(&c.mutex);
    c.plugin = name;
}

QString plugin() {
    Channels& c = channels();
    QMutexLocker lock(&c.mutex);
    return c.plugin;
}

bool isOpen(TPCANHandle channel) {
    return openDevice(channel) != nullptr;
}

TPCANStatus initialize(TPCANHandle channel, TPCANBaudrate baud) {
    // Only the handles from kUsbChannels[0] to kUsbChannels[3] are accepted.
    if (channel < kUsbChannels[0] || channel > kUsbChannels[3])
        return kIllHandle;
    // A second initialize of an open channel leaves the existing device as it is.
    if (isOpen(channel))
        return kInitialize;
    const int bitRate = bitRateOf(baud);
    if (bitRate == 0)
        return kIllHardware;

    const QString pluginName = plugin();
    QString error;
    const QList<QCanBusDeviceInfo> interfaces = QCanBus::instance()->availableDevices(pluginName, &error);
    // Counted as a missing driver only when the plug-in reports an error and lists no interface at
    // all.
    if (!error.isEmpty() && interfaces.isEmpty())
        return kNoDriver;
    // The handle's distance from the first USB handle picks the interface by position. The first
    // handle maps to the first listed interface, the next one to the second, and so on.
    const int index = channel - kUsbChannels[0];
    if (index >= interfaces.size())
        return kIllHardware;

    // Held in a unique_ptr, so every failure return below deletes the device again.
    std::unique_ptr<QCanBusDevice> device(
        QCanBus::instance()->createDevice(pluginName, interfaces.at(index).name(), &error));
    if (!device)
        return kNoDriver;
    device->setConfigurationParameter(QCanBusDevice::BitRateKey, QVariant(bitRate));
    if (!device->connectDevice() || !waitConnected(device.get()))
        return kIllHardware;

    Channels& c = channels();
    QMutexLocker lock(&c.mutex);
    // Registered only once connected, so a failed open leaves the channel closed.
    c.open.insert(channel, device.release());
    return kOk;
}

TPCANStatus uninitialize(TPCANHandle channel) {
    QCanBusDevice* device = nullptr;
    {
        Channels& c = channels();
        QMutexLocker lock(&c.mutex);
        // Taken out under the lock but disconnected and deleted after it is released.
        device = c.open.take(channel);
    }
    if (!device)
        return kIllHandle;
    device->disconnectDevice();
    delete device;
    return kOk;
}

TPCANStatus reset(TPCANHandle channel) {
    QCanBusDevice* device = openDevice(channel);
    if (!device)
        return kIllHandle;
    // Drops the frames queued in both directions.
    device->clear(QCanBusDevice::AllDirections);
    return kOk;
}

TPCANStatus read(TPCANHandle channel, TPCANMsg* message) {
    QCanBusDevice* device = openDevice(channel);
    if (!device)
        return kIllHandle;
    // A network-backed bus can drop its connection (the virtual bus ends with the process
    // that hosted it); an adapter stays put. Rejoin, and read nothing meanwhile.
    if (device->state() == QCanBusDevice::UnconnectedState) {
        device->connectDevice();
        return kQueueEmpty;
    }
    if (device->state() != QCanBusDevice::ConnectedState)
        return kQueueEmpty;
    // Returns at most one frame per call. Invalid frames and frames that are not data frames
    // (error or remote frames) are skipped and consumed.
    while (device->framesAvailable() > 0) {
        const QCanBusFrame frame = device->readFrame();
        if (!frame.isValid() || frame.frameType() != QCanBusFrame::DataFrame)
            continue;
        *message = TPCANMsg{};
        message->ID = frame.frameId();
        message->MSGTYPE = frame.hasExtendedFrameFormat() ? kMessageExtended : 0;
        const QByteArray payload = frame.payload();
        // Payloads longer than 8 bytes are cut to their first 8.
        message->LEN = quint8(qMin(payload.size(), 8));
        std::copy_n(payload.constData(), message->LEN, reinterpret_cast<char*>(message->DATA));
        return kOk;
    }
    return kQueueEmpty;
}

TPCANStatus write(TPCANHandle channel, const TPCANMsg& message) {
    QCanBusDevice* device = openDevice(channel);
    if (!device)
        return kIllHandle;
    QCanBusFrame frame(message.ID,
                       QByteArray(reinterpret_cast<const char*>(message.DATA), qMin<int>(message.LEN, 8)));
    frame.setExtendedFrameFormat(message.MSGTYPE & kMessageExtended);
    return device->writeFrame(frame) ? kOk : kBusError;
}

TPCANStatus errorText(TPCANStatus status, quint16 language, QString* text) {
    // Every text is in English, whatever language is asked for.
    Q_UNUSED(language)
    switch (status) {
    case kOk:
        *text = QStringLiteral("No error. Success.");
        return kOk;
    case kQueueEmpty:
        *text = QStringLiteral("The receive queue is empty.");
        return kOk;
    case kBusError:
        *text = QStringLiteral("The CAN channel is not connected or reports a bus error.");
        return kOk;
    case kNoDriver:
        *text = QStringLiteral("The CAN driver (plug-in) could not be loaded.");
        return kOk;
    case kIllHardware:
        *text = QStringLiteral("The CAN interface does not exist.");
        return kOk;
    case kIllHandle:
        *text = QStringLiteral("The channel is not initialized.");
        return kOk;
    case kInitialize:
        *text = QStringLiteral("The channel is already initialized.");
        return kOk;
    // For any other status the text is left untouched.
    default:
        return kIllParameter;
    }
}

} // namespace pcan
