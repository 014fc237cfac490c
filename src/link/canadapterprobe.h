#pragma once

// Lists the CAN adapters in a thread of its own, so that a panel's mouse handler never runs
// the local event loop of a device's connect. One probe at a time: a request while one runs
// is dropped, its result is on the way.

#include "link/pcanbasic.h"

#include <QList>
#include <QObject>

class QThread;

class CanAdapterProbe : public QObject {
    Q_OBJECT
public:
    explicit CanAdapterProbe(QObject* parent = nullptr);
    // Waits a bounded time for a probe under way; one still running then ends on its own.
    ~CanAdapterProbe() override;

    void start();
    bool isRunning() const { return m_thread != nullptr; }

    // "PCAN-USB#<handle>" for each channel, the handle in decimal.
    static QStringList adapterNames(const QList<TPCANHandle>& channels);

Q_SIGNALS:
    // In the probe owner's thread.
    void finished(const QList<TPCANHandle>& channels);

private:
    QThread* m_thread = nullptr;
};
