#pragma once

// The module's side of the virtual CAN bus (Qt's "virtualcan" plugin). The bus is a TCP
// server hosted by the first process that joins it; when that process ends, the others
// drop off. The port then joins again on its own, hosting the bus itself if need be.

#include "core/frames.h"
#include "core/payloadrecords.h"

#include <QObject>
#include <QTimer>

class QCanBusDevice;

class CanBusPort : public QObject {
    Q_OBJECT
public:
    // Frames from the host carry hostId; the module answers through the tunnel id 200 (its
    // bootloader through an identifier of its own).
    CanBusPort(const QString& interfaceName, quint32 hostId, QObject* parent = nullptr);
    ~CanBusPort() override;

    bool open(QString* error);
    void close();
    bool isConnected() const;
    QString interfaceName() const { return m_interface; }
    void setHostId(quint32 id) { m_hostId = id; }

    // A framed message, cut into 8-byte pieces on the tunnel id or the given one.
    void writeFramed(const QByteArray& frame, quint32 id = frames::kTunnelCanId);
    void writeMessage(const TPCANMsg& message);

Q_SIGNALS:
    void connected();
    // Data bytes of the host's frames, in order.
    void received(const QByteArray& bytes);
    // A data frame on any other identifier.
    void otherFrame(quint32 id, const QByteArray& payload);

private:
    void onStateChanged(int state);
    void readFrames();
    void join();

    QString m_interface;
    quint32 m_hostId;
    QCanBusDevice* m_device = nullptr;
    QTimer m_rejoinTimer;
};
