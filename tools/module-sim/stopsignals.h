#pragma once

// Turns SIGINT and SIGTERM into a Qt signal, delivered in the event loop through a
// self-pipe (a signal handler may only write to a descriptor).

#include <QObject>

class QSocketNotifier;

class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

Q_SIGNALS:
    void stopRequested(int signalNumber);

private:
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
};
