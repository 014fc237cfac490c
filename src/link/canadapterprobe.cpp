#include "canadapterprobe.h"

#include "core/threadstop.h"

#include <QThread>
#include <memory>

CanAdapterProbe::CanAdapterProbe(QObject* parent) : QObject(parent) {}

CanAdapterProbe::~CanAdapterProbe() {
    if (m_thread)
        stopThreadWithin(m_thread, kThreadStopTimeoutMs);
}

void CanAdapterProbe::start() {
    if (m_thread)
        return;
    // The thread writes only this shared list, never the probe object, which may go first.
    const auto channels = std::make_shared<QList<TPCANHandle>>();
    m_thread = QThread::create([channels] { *channels = pcan::probeChannels(); });
    connect(m_thread, &QThread::finished, this, [this, channels] {
        stopThreadWithin(m_thread, kThreadStopTimeoutMs);
        m_thread = nullptr;
        Q_EMIT finished(*channels);
    });
    m_thread->start();
}

QStringList CanAdapterProbe::adapterNames(const QList<TPCANHandle>& channels) {
    QStringList names;
    for (TPCANHandle channel : channels)
        names << QStringLiteral("PCAN-USB#%1").arg(channel);
    return names;
}
