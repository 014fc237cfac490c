#pragma once

// Lists the CAN adapters once the caller is back in its event loop, so that a panel's mouse
// handler never runs the local event loop of a device's connect. Devices are made and connected
// in the application's thread in any case (the CAN adapter layer), so the probe runs there and keeps no
// thread of its own that a closing page would have to wait for. One probe at a time: a request
// while one is pending is dropped, its result is on the way.

#include "link/canadapter.h"

#include <QList>
#include <QObject>

class CanAdapterProbe : public QObject {
    Q_OBJECT
public:
    explicit CanAdapterProbe(QObject* parent = nullptr);

    void start();
    bool isRunning() const { return m_pending; }

    // "PCAN-USB#<handle>" for each channel, the handle in decimal ("can0 已启动#<handle>" for
    // SocketCAN's interfaces).
    static QStringList adapterNames(const QList<TPCANHandle>& channels);

Q_SIGNALS:
    // In the probe owner's thread.
    void finished(const QList<TPCANHandle>& channels);

private:
    bool m_pending = false;
};
