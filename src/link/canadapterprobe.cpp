/*
 * Runs the adapter probe from a zero-delay timer, so it starts once control is back in the event
 * loop; m_pending drops repeat requests until finished is emitted.
 */
#include "canadapterprobe.h"

#include <QTimer>

CanAdapterProbe::CanAdapterProbe(QObject* parent) : QObject(parent) {}

void CanAdapterProbe::start() {
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        const QList<TPCANHandle> channels = pcan::probeChannels();
        // Cleared before the emit so that a slot on finished can start the next probe.
        m_pending = false;
        Q_EMIT finished(channels);
    });
}

QStringList CanAdapterProbe::adapterNames(const QList<TPCANHandle>& channels) {
    QStringList names;
    for (TPCANHandle channel : channels)
        names << QStringLiteral("%1#%2").arg(pcan::channelLabel(channel)).arg(channel);
    return names;
}
