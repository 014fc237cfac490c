#pragma once

// The CAN adapter layer: the six channel operations the program makes on the adapter
// library (open, release, reset, read, write, error text), with the library's status
// values, over Qt SerialBus. The plugin is chosen at run time: "peakcan" (the adapter
// vendor's library), "socketcan" (the kernel's interfaces can0, can1, ...), or "virtualcan" (a
// loopback bus over TCP on this machine).
// A channel is used only from the thread that opened it, and only that thread releases it.

#include "core/payloadrecords.h"

#include <QString>
#include <QStringList>
#include <functional>

class QCanBusDevice;

using TPCANHandle = quint16;
using TPCANStatus = quint32;
using TPCANBaudrate = quint16;

namespace pcan {

constexpr TPCANStatus kOk = 0x00000;
constexpr TPCANStatus kQueueEmpty = 0x00020;
constexpr TPCANStatus kBusError = 0x00040;
constexpr TPCANStatus kNoDriver = 0x00100;     // the plugin or its library is missing
constexpr TPCANStatus kIllHardware = 0x01400;  // no such interface
constexpr TPCANStatus kIllHandle = 0x01C00;    // channel not open
constexpr TPCANStatus kIllParameter = 0x08000; // no text for that status
constexpr TPCANStatus kInitialize = 0x4000000; // channel already open
constexpr TPCANStatus kNetworkDown = 0x00800;  // the SocketCAN interface is down

constexpr TPCANHandle kUsbChannels[] = {0x51, 0x52, 0x53, 0x54};

constexpr TPCANBaudrate kBaud1M = 0x0014;
constexpr TPCANBaudrate kBaud500K = 0x001C;
constexpr TPCANBaudrate kBaud250K = 0x011C;
constexpr TPCANBaudrate kBaud125K = 0x031C;

constexpr quint8 kMessageExtended = 0x02;

// A device that has not been heard for this long since its connection dropped or it reported
// an error is gone: read() then reports kIllHardware.
constexpr int kDeviceLostMs = 2000;

struct BaudEntry {
    const char* text;
    TPCANBaudrate code;
    int bitRate;
};
constexpr BaudEntry kBaudEntries[] = {{"PCAN_BAUD_1M", kBaud1M, 1000000},
                                      {"PCAN_BAUD_500K", kBaud500K, 500000},
                                      {"PCAN_BAUD_250K", kBaud250K, 250000},
                                      {"PCAN_BAUD_125K", kBaud125K, 125000}};

// Which SerialBus plugin backs the channels; the platform's default (defaultCanPlugin) unless set.
void setPlugin(const QString& plugin);
QString plugin();

// Makes the (unconnected) device for an interface of a plugin; null with *error set when it
// cannot. Qt SerialBus's own unless a test gives one, for a kernel without CAN.
using DeviceMaker =
    std::function<QCanBusDevice*(const QString& plugin, const QString& interfaceName, QString* error)>;
// An empty maker goes back to Qt SerialBus's.
void setDeviceMaker(DeviceMaker maker);

// kInitialize when the channel is open or being opened already; kNetworkDown for a SocketCAN
// interface that is down (it would connect and then hear nothing).
TPCANStatus initialize(TPCANHandle channel, TPCANBaudrate baud);
// kIllHandle when the channel is not open or another thread opened it.
TPCANStatus uninitialize(TPCANHandle channel);
// The operation made just before release when the link closes: drops queued frames.
TPCANStatus reset(TPCANHandle channel);
// kIllHardware once the device has been gone for kDeviceLostMs; kNetworkDown as soon as it
// fails because its SocketCAN interface went down.
TPCANStatus read(TPCANHandle channel, TPCANMsg* message);
// kBusError when the frame was refused, kNetworkDown when its SocketCAN interface is down.
TPCANStatus write(TPCANHandle channel, const TPCANMsg& message);
// 0 when a text was delivered for the status.
TPCANStatus errorText(TPCANStatus status, quint16 language, QString* text);

// What the panels list for a channel: "PCAN-USB", or a SocketCAN interface's name and state.
QString channelLabel(TPCANHandle channel);
// Why the channel cannot be opened at that bit rate, in words for the user, when the reason is
// known beforehand (a SocketCAN interface that is down, with the command that brings it up);
// empty otherwise.
QString openRefusal(TPCANHandle channel, TPCANBaudrate baud);

// True while this process holds the channel open (or is opening it).
bool isOpen(TPCANHandle channel);

// The channels with an adapter behind them: each free one is opened at 1 Mbit/s and released
// again; one held open elsewhere in this process is listed and left alone. SocketCAN's are its
// CAN interfaces, up or down, listed without opening them. Runs a local event
// loop while a network-backed device connects, so call it away from the GUI's event handlers.
QList<TPCANHandle> probeChannels();

} // namespace pcan
