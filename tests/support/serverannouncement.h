#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

// The first line a test server prints once it listens (its ports); empty when it ended or stayed
// silent within timeoutMs.
inline QString readServerAnnouncement(QProcess& process, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!process.canReadLine() && process.state() != QProcess::NotRunning && !deadline.hasExpired())
        process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    return QString::fromLatin1(process.readLine()).trimmed();
}
