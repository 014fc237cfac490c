#include "canadapter.h"

#include "socketcaninterfaces.h"

#include "core/log.h"
#include "platform/canplugin.h"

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
#include <iterator>
#include <memory>

namespace pcan {

namespace {

constexpr int kConnectTimeoutMs = 2000;

// One open channel, taken by its owner before the device connects (the device is null until
// then; it is set under the table's lock). The device lives in the owner's thread, and so do
// its error reports, the only other writer of troubleSinceMs.
struct Channel {
    QThread* owner = nullptr;
    // When the device stopped being heard: its connection dropped or it reported a connection,
    // read or write error. -1 while it is well.
    qint64 troubleSinceMs = -1;
    // When frames last reached the device: those already held when the trouble began do not
    // count as hearing it again.
    qint64 lastArrivalMs = -1;
    // The SocketCAN interface behind the channel; empty for the other plugins.
    QString interfaceName;
    // Last, so it goes first: its reports write the fields above.
    std::unique_ptr<QCanBusDevice> device;
};

struct Channels {
    QMutex mutex;
    QString plugin = defaultCanPlugin();
    DeviceMaker makeDevice;
    QMap<TPCANHandle, std::shared_ptr<Channel>> open;
};

Channels& channels() {
    static Channels instance;
    return instance;
}

// The channel once its device is connected; null while it is closed or still opening.
std::shared_ptr<Channel> openChannel(TPCANHandle channel) {
    Channels& c = channels();
    QMutexLocker lock(&c.mutex);
    std::shared_ptr<Channel> entry = c.open.value(channel);
    return entry && entry->device ? entry : nullptr;
}

qint64 nowMs() {
    return QDeadlineTimer::current().deadline();
}

void markTrouble(Channel& channel) {
    if (channel.troubleSinceMs < 0)
        channel.troubleSinceMs = nowMs();
}

bool isSocketCan(const QString& pluginName) {
    return pluginName == QLatin1String("socketcan");
}

int channelIndex(TPCANHandle channel) {
    return channel - kUsbChannels[0];
}

// The SocketCAN interface a channel stands for; empty when there is none or another plugin is used.
QString socketCanInterface(TPCANHandle channel) {
    if (!isSocketCan(plugin()))
        return QString();
    return socketcan::interfaces().value(channelIndex(channel)).name;
}

// A channel whose SocketCAN interface is down: what its reads and writes fail from.
bool networkDown(const Channel& channel) {
    return !channel.interfaceName.isEmpty() && socketcan::isDown(channel.interfaceName);
}

int bitRateOf(TPCANBaudrate code) {
    for (const BaudEntry& entry : kBaudEntries)
        if (entry.code == code)
            return entry.bitRate;
    return 0;
}

QCanBusDevice* makeDevice(const QString& pluginName, const QString& interfaceName, QString* error) {
    DeviceMaker maker;
    {
        Channels& c = channels();
        QMutexLocker lock(&c.mutex);
        maker = c.makeDevice;
    }
    return maker ? maker(pluginName, interfaceName, error)
                 : QCanBus::instance()->createDevice(pluginName, interfaceName, error);
}

// Connecting is asynchronous for network-backed plugins; the library's open is not.
bool waitConnected(QCanBusDevice* device) {
    const QDeadlineTimer deadline(kConnectTimeoutMs);
    while (device->state() == QCanBusDevice::ConnectingState && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        QObject::connect(device, &QCanBusDevice::stateChanged, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return device->state() == QCanBusDevice::ConnectedState;
}

// Connects a new device for channel in this thread; null when the plugin or the interface is
// missing or the device does not connect.
std::unique_ptr<QCanBusDevice> connectDeviceHere(TPCANHandle channel, int bitRate, TPCANStatus* status) {
    const QString pluginName = plugin();
    QString interfaceName;
    QString error;
    if (isSocketCan(pluginName)) {
        // Our own list, the one the panels show, so a channel is the interface the user chose.
        const socketcan::Interface interface = socketcan::interfaces().value(channelIndex(channel));
        if (interface.name.isEmpty()) {
            *status = kIllHardware;
            return nullptr;
        }
        if (!interface.up) {
            *status = kNetworkDown;
            return nullptr;
        }
        interfaceName = interface.name;
    } else {
        const QList<QCanBusDeviceInfo> interfaces = QCanBus::instance()->availableDevices(pluginName, &error);
        if (!error.isEmpty() && interfaces.isEmpty()) {
            *status = kNoDriver;
            return nullptr;
        }
        if (channelIndex(channel) >= interfaces.size()) {
            *status = kIllHardware;
            return nullptr;
        }
        interfaceName = interfaces.at(channelIndex(channel)).name();
    }
    std::unique_ptr<QCanBusDevice> device(makeDevice(pluginName, interfaceName, &error));
    if (!device) {
        *status = kNoDriver;
        return nullptr;
    }
    device->setConfigurationParameter(QCanBusDevice::BitRateKey, QVariant(bitRate));
    if (!device->connectDevice() || !waitConnected(device.get())) {
        *status = kIllHardware;
        return nullptr;
    }
    *status = kOk;
    return device;
}

// The virtual bus's plug-in keeps one bus server per process, an object of the thread that
// connected its first device; every later connect starts that server again, making its objects
// in the connecting thread under a parent of another thread. So every device is made and
// connected in the application's thread, which outlives any bus server it hosts, and is then
// handed to the thread that opens the channel, where it is used and deleted.
std::unique_ptr<QCanBusDevice> connectDevice(TPCANHandle channel, int bitRate, TPCANStatus* status) {
    QCoreApplication* app = QCoreApplication::instance();
    QThread* opener = QThread::currentThread();
    if (!app || app->thread() == opener)
        return connectDeviceHere(channel, bitRate, status);
    std::unique_ptr<QCanBusDevice> device;
    // The application's thread waits only in event loops, never on a thread that opens a channel.
    QMetaObject::invokeMethod(
        app,
        [&] {
            device = connectDeviceHere(channel, bitRate, status);
            if (device)
                device->moveToThread(opener);
        },
        Qt::BlockingQueuedConnection);
    return device;
}

// Rejoining a bus starts its server again too: the device goes to the application's thread for
// the connect and comes back; the connection then completes here.
void rejoin(QCanBusDevice* device) {
    QCoreApplication* app = QCoreApplication::instance();
    QThread* opener = QThread::currentThread();
    if (!app || app->thread() == opener) {
        device->connectDevice();
        return;
    }
    device->moveToThread(app->thread());
    QMetaObject::invokeMethod(
        app,
        [device, opener] {
            device->connectDevice();
            device->moveToThread(opener);
        },
        Qt::BlockingQueuedConnection);
}

} // namespace

void setPlugin(const QString& name) {
    Channels& c = channels();
    QMutexLocker lock(&c.mutex);
    c.plugin = name;
}

void setDeviceMaker(DeviceMaker maker) {
    Channels& c = channels();
    QMutexLocker lock(&c.mutex);
    c.makeDevice = std::move(maker);
}

QString plugin() {
    Channels& c = channels();
    QMutexLocker lock(&c.mutex);
    return c.plugin;
}

bool isOpen(TPCANHandle channel) {
    Channels& c = channels();
    QMutexLocker lock(&c.mutex);
    return c.open.contains(channel);
}

TPCANStatus initialize(TPCANHandle channel, TPCANBaudrate baud) {
    if (channel < kUsbChannels[0] || channel > kUsbChannels[3])
        return kIllHandle;
    const int bitRate = bitRateOf(baud);
    if (bitRate == 0)
        return kIllHardware;

    // The channel is taken before it is connected, in the same step as the check, so two
    // threads opening it at once cannot both get it.
    auto entry = std::make_shared<Channel>();
    entry->owner = QThread::currentThread();
    Channels& c = channels();
    {
        QMutexLocker lock(&c.mutex);
        if (c.open.contains(channel))
            return kInitialize;
        c.open.insert(channel, entry);
    }
    TPCANStatus status = kOk;
    std::unique_ptr<QCanBusDevice> device = connectDevice(channel, bitRate, &status);
    if (device) {
        Channel* watched = entry.get();
        QObject::connect(device.get(), &QCanBusDevice::errorOccurred, device.get(),
                         [watched](QCanBusDevice::CanBusError error) {
                             if (error == QCanBusDevice::ReadError || error == QCanBusDevice::WriteError ||
                                 error == QCanBusDevice::ConnectionError)
                                 markTrouble(*watched);
                         });
        QObject::connect(device.get(), &QCanBusDevice::framesReceived, device.get(),
                         [watched] { watched->lastArrivalMs = nowMs(); });
    }
    const QString interfaceName = device ? socketCanInterface(channel) : QString();
    QMutexLocker lock(&c.mutex);
    if (!device) {
        c.open.remove(channel);
        return status;
    }
    entry->interfaceName = interfaceName;
    entry->device = std::move(device);
    return kOk;
}

TPCANStatus uninitialize(TPCANHandle channel) {
    std::shared_ptr<Channel> entry;
    {
        Channels& c = channels();
        QMutexLocker lock(&c.mutex);
        entry = c.open.value(channel);
        // Only the thread that opened a channel releases it: a probe from another thread must
        // leave a link's channel alone, and a device is deleted in its own thread.
        if (!entry || !entry->device || entry->owner != QThread::currentThread())
            return kIllHandle;
        c.open.remove(channel);
    }
    entry->device->disconnectDevice();
    entry->device.reset();
    return kOk;
}

TPCANStatus reset(TPCANHandle channel) {
    const std::shared_ptr<Channel> entry = openChannel(channel);
    if (!entry)
        return kIllHandle;
    entry->device->clear(QCanBusDevice::AllDirections);
    return kOk;
}

TPCANStatus read(TPCANHandle channel, TPCANMsg* message) {
    const std::shared_ptr<Channel> entry = openChannel(channel);
    if (!entry)
        return kIllHandle;
    QCanBusDevice* device = entry->device.get();
    // A network-backed bus can drop its connection (the virtual bus ends with the process
    // that hosted it), an adapter can be pulled. Rejoin and read nothing meanwhile; a device
    // not heard again within the bound is gone.
    if (device->state() != QCanBusDevice::ConnectedState) {
        markTrouble(*entry);
        if (device->state() == QCanBusDevice::UnconnectedState)
            rejoin(device);
    }
    if (entry->troubleSinceMs >= 0 && networkDown(*entry))
        return kNetworkDown;
    if (entry->troubleSinceMs >= 0 && nowMs() - entry->troubleSinceMs >= kDeviceLostMs)
        return kIllHardware;
    if (device->state() != QCanBusDevice::ConnectedState)
        return kQueueEmpty;
    while (device->framesAvailable() > 0) {
        const QCanBusFrame frame = device->readFrame();
        if (!frame.isValid() || frame.frameType() != QCanBusFrame::DataFrame)
            continue;
        // Heard again; a rejoin onto a bus with nobody else on it is not.
        if (entry->lastArrivalMs > entry->troubleSinceMs)
            entry->troubleSinceMs = -1;
        *message = TPCANMsg{};
        message->ID = frame.frameId();
        message->MSGTYPE = frame.hasExtendedFrameFormat() ? kMessageExtended : 0;
        const QByteArray payload = frame.payload();
        message->LEN = quint8(qMin(payload.size(), 8));
        std::copy_n(payload.constData(), message->LEN, reinterpret_cast<char*>(message->DATA));
        return kOk;
    }
    return kQueueEmpty;
}

TPCANStatus write(TPCANHandle channel, const TPCANMsg& message) {
    const std::shared_ptr<Channel> entry = openChannel(channel);
    if (!entry)
        return kIllHandle;
    QCanBusFrame frame(message.ID,
                       QByteArray(reinterpret_cast<const char*>(message.DATA), qMin<int>(message.LEN, 8)));
    frame.setExtendedFrameFormat(message.MSGTYPE & kMessageExtended);
    if (entry->device->writeFrame(frame))
        return kOk;
    return networkDown(*entry) ? kNetworkDown : kBusError;
}

QList<TPCANHandle> probeChannels() {
    QList<TPCANHandle> present;
    if (isSocketCan(plugin())) {
        // A down interface is listed too: the panel says how to bring it up.
        const int count = qMin(socketcan::interfaces().size(), int(std::size(kUsbChannels)));
        for (int i = 0; i < count; ++i)
            present << kUsbChannels[i];
        return present;
    }
    for (TPCANHandle handle : kUsbChannels) {
        const TPCANStatus status = initialize(handle, kBaud1M);
        LOG_DEBUG() << handle << "------------" << status;
        // Open elsewhere (a link, another probe) is present too, and stays as it is.
        if (status == kOk || status == kInitialize)
            present << handle;
        if (status == kOk)
            uninitialize(handle);
    }
    return present;
}

QString channelLabel(TPCANHandle channel) {
    if (!isSocketCan(plugin()))
        return QStringLiteral("PCAN-USB");
    const socketcan::Interface interface = socketcan::interfaces().value(channelIndex(channel));
    return QStringLiteral("%1 %2").arg(interface.name, interface.up
                                                           ? QCoreApplication::translate("pcan", "已启动")
                                                           : QCoreApplication::translate("pcan", "未启动"));
}

QString openRefusal(TPCANHandle channel, TPCANBaudrate baud) {
    const QString name = socketCanInterface(channel);
    if (name.isEmpty() || !socketcan::isDown(name))
        return QString();
    return socketcan::downText(name, bitRateOf(baud));
}

TPCANStatus errorText(TPCANStatus status, quint16 language, QString* text) {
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
    case kNetworkDown:
        *text = QStringLiteral("The CAN network interface is down.");
        return kOk;
    default:
        return kIllParameter;
    }
}

} // namespace pcan
