#pragma once

// What the soaks share: a process's resident memory and a thread's CPU time from /proc, the
// simulator's sent log read back, and the comparison of the frames delivered with it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QVector>
#include <cstdio>
#include <unistd.h>

namespace SoakProbe {

// Resident memory of a process in KiB; 0 when it cannot be read.
inline long residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// User plus system CPU seconds from a /proc stat file (a process's or a thread's); -1 when it
// cannot be read.
inline double statCpuSeconds(const QString& statPath) {
    QFile stat(statPath);
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The name in parentheses may hold spaces: the fields after it start at its closing one.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // Fields 14 and 15 of the file (utime, stime) are 11 and 12 after the name.
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The /proc stat file of the process's thread with this system name; empty when none has it.
inline QString threadStatPath(qint64 pid, const QByteArray& threadName) {
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + '/' + tid + "/comm");
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == threadName)
            return tasks + '/' + tid + "/stat";
    }
    return QString();
}

// One serial stream frame as the simulator's --sent-log tells it.
struct SentFrame {
    quint32 stamp;
    QByteArray fate; // intact, corrupted, dropped, unsent
};

// The device time stamps in the first column of a file's rows (the rows dazirarav-cli stream
// printed, or a decoded recording), in order; rows whose first column is no number are skipped.
inline QVector<quint32> firstColumnStamps(const QString& path) {
    QVector<quint32> stamps;
    QFile rows(path);
    if (!rows.open(QIODevice::ReadOnly))
        return stamps;
    while (!rows.atEnd()) {
        const QByteArray row = rows.readLine();
        bool ok = false;
        const quint32 stamp = row.left(row.indexOf(',')).toUInt(&ok);
        if (ok)
            stamps.append(stamp);
    }
    return stamps;
}

inline QVector<SentFrame> readSentLog(const QString& path) {
    QVector<SentFrame> sent;
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return sent;
    while (!log.atEnd()) {
        const QList<QByteArray> fields = log.readLine().trimmed().split(' ');
        if (fields.size() == 3)
            sent.append({fields[0].toUInt(), fields[2]});
    }
    return sent;
}

// The frames delivered (time stamps in delivery order) against the frames sent. Only the span
// from the first to the last frame delivered counts: before it the host was not listening yet,
// after it no longer.
struct Delivery {
    int sent = 0, intact = 0, corrupted = 0, dropped = 0, unsent = 0;
    int delivered = 0;
    int intactInSpan = 0, corruptedInSpan = 0, droppedInSpan = 0, unsentInSpan = 0;
    int missing = 0;    // intact in the span, never delivered
    int longestGap = 0; // the longest run of intact frames missing in a row
    int duplicated = 0; // delivered more than once
    int outOfOrder = 0; // delivered after a frame sent later
    int corruptedDelivered = 0;
    int unknown = 0; // delivered, never sent

    bool exact() const {
        return missing == 0 && duplicated == 0 && outOfOrder == 0 && corruptedDelivered == 0 && unknown == 0;
    }
};

inline Delivery compare(const QVector<SentFrame>& sent, const QVector<quint32>& delivered) {
    Delivery d;
    QHash<quint32, int> sentAt; // stamp -> position in the log
    for (int i = 0; i < sent.size(); ++i) {
        sentAt.insert(sent[i].stamp, i);
        ++d.sent;
        const QByteArray& fate = sent[i].fate;
        d.intact += fate == "intact";
        d.corrupted += fate == "corrupted";
        d.dropped += fate == "dropped";
        d.unsent += fate == "unsent";
    }
    d.delivered = delivered.size();
    QHash<quint32, int> times;
    int first = -1, last = -1, previous = -1;
    for (quint32 stamp : delivered) {
        const auto at = sentAt.constFind(stamp);
        if (at == sentAt.constEnd()) {
            ++d.unknown;
            continue;
        }
        if (++times[stamp] == 2)
            ++d.duplicated;
        d.corruptedDelivered += sent[*at].fate != "intact";
        d.outOfOrder += *at < previous;
        previous = *at;
        first = first < 0 ? *at : qMin(first, *at);
        last = qMax(last, *at);
    }
    int gap = 0;
    for (int i = qMax(first, 0); i <= last; ++i) {
        const QByteArray& fate = sent[i].fate;
        d.corruptedInSpan += fate == "corrupted";
        d.droppedInSpan += fate == "dropped";
        d.unsentInSpan += fate == "unsent";
        if (fate != "intact")
            continue;
        ++d.intactInSpan;
        if (times.contains(sent[i].stamp)) {
            gap = 0;
            continue;
        }
        ++d.missing;
        d.longestGap = qMax(d.longestGap, ++gap);
    }
    return d;
}

inline void printDelivery(const Delivery& d) {
    std::printf("frames sent %d: intact %d, corrupted %d, dropped %d, unsent (line backed up) %d\n", d.sent,
                d.intact, d.corrupted, d.dropped, d.unsent);
    std::printf("while the host listened: intact %d, corrupted %d, dropped %d, unsent %d\n", d.intactInSpan,
                d.corruptedInSpan, d.droppedInSpan, d.unsentInSpan);
    std::printf("delivered %d; intact while the host listened %d: missing %d (%.3f %%, longest gap %d), "
                "duplicated %d, out of order %d, corrupted delivered %d, never sent %d\n",
                d.delivered, d.intactInSpan, d.missing,
                d.intactInSpan ? 100.0 * d.missing / d.intactInSpan : 0.0, d.longestGap, d.duplicated,
                d.outOfOrder, d.corruptedDelivered, d.unknown);
    std::printf("every intact frame exactly once and in order, every corrupted one rejected: %s\n",
                d.exact() ? "yes" : "NO");
}

} // namespace SoakProbe
