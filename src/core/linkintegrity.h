#pragma once

// Live integrity figures of a link's measurement stream: records per second, samples the
// device's time stamps skip, frames failing their CRC, the longest step between time stamps and
// the jitter of the steps. Fed by the link worker, read by the window's status area and written
// into a recording's sidecar; the figures are read under a lock from any thread.

#include "clock.h"

#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <vector>

struct LinkIntegrityFigures {
    quint64 records = 0;
    double recordsPerSecond = 0;
    quint64 missingSamples = 0; // samples skipped by the time stamps
    quint64 crcErrors = 0;
    double longestGapMs = 0;   // longest step between consecutive time stamps
    double jitterUs = 0;       // RMS difference of the regular steps from the sample period
    double samplePeriodUs = 0; // the median step; 0 while unknown
    quint32 firstStampUs = 0;
    quint32 lastStampUs = 0;
    bool stamped = false; // the records carried time stamps (CAN data messages carry none)

    QJsonObject toJson() const;
    // The status area's line.
    QString statusText() const;
};

class LinkIntegrity {
public:
    explicit LinkIntegrity(const Clock& clock = Clock::system());

    // Figures start again. Records in the first settleMs after it are not counted: a port or
    // adapter hands over what it held from before the connect first, whose stamps would jump to
    // the live ones as if samples were lost.
    void reset(qint64 settleMs = 0);
    // One measurement record with the device's time stamp (µs, u32, wrapping).
    void addRecord(quint32 timeUs);
    // One record without a time stamp: it counts towards the rate alone.
    void addUnstampedRecord();
    void addCrcError();
    LinkIntegrityFigures figures() const;

private:
    bool countRecord(); // false while the link settles
    void addStep(quint32 step);
    void settlePeriod();

    const Clock& m_clock;
    mutable QMutex m_mutex;
    LinkIntegrityFigures m_figures;
    std::vector<quint32> m_firstSteps; // held until the sample period is known
    double m_squaredDeviation = 0;
    quint64 m_regularSteps = 0;
    qint64 m_windowStartMs = 0;
    qint64 m_settleUntilMs = 0;
    quint64 m_windowRecords = 0;
};
