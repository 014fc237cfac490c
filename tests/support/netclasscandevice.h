#pragma once

// A CAN device on an interface of a network class directory of our own (netclassdir.h), where
// the kernel has no CAN to give Qt's socketcan plug-in a socket. It does what that plug-in's
// device does on the kernel: it connects whatever the interface's state, hears nothing, and a
// frame written while the interface is down fails with the kernel's "Network is down".

#include <QCanBusDevice>
#include <QString>

class NetClassCanDevice : public QCanBusDevice {
    Q_OBJECT
public:
    NetClassCanDevice(const QString& netRoot, const QString& interfaceName);

    bool writeFrame(const QCanBusFrame& frame) override;
    QString interpretErrorFrame(const QCanBusFrame& errorFrame) override;

    // Makes these devices for the socketcan plug-in (pcan::setDeviceMaker) on the interfaces of
    // netRoot.
    static void standInForSocketCan(const QString& netRoot);

protected:
    bool open() override;
    void close() override;

private:
    QString m_flagsPath;
};
