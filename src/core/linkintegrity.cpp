/*
 * Gathers link figures under one mutex. Records pass a settle time and then a one-second rate
 * window, and stamped records give steps between device time stamps. Once a sample period is
 * known, those steps give gaps, missing samples and jitter. The first 15 steps are held until
 * their median sets the period, and are then replayed. figures() hands out a copy, with the rate
 * zeroed for a stream that stopped.
 */
#include "linkintegrity.h"

#include "timestamps.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace {

// Steps seen before the sample period is taken as their median.
constexpr size_t kSettleSteps = 15;
constexpr qint64 kRateWindowMs = 1000;

} // namespace

// Counts go in as double, as JSON numbers are doubles; they stay exact up to 2^53.
QJsonObject LinkIntegrityFigures::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("records"), double(records));
    o.insert(QStringLiteral("recordsPerSecond"), recordsPerSecond);
    o.insert(QStringLiteral("missingSamples"), double(missingSamples));
    o.insert(QStringLiteral("crcErrors"), double(crcErrors));
    o.insert(QStringLiteral("longestGapMs"), longestGapMs);
    o.insert(QStringLiteral("jitterUs"), jitterUs);
    o.insert(QStringLiteral("samplePeriodUs"), samplePeriodUs);
    return o;
}

QString LinkIntegrityFigures::statusText() const {
    // Without time stamps only the rate and the checksums say anything.
    if (!stamped)
        return QCoreApplication::translate("LinkIntegrity", "%1 帧/秒  校验错 %2")
            .arg(recordsPerSecond, 0, 'f', 0)
            .arg(crcErrors);
    return QCoreApplication::translate("LinkIntegrity",
                                       "%1 帧/秒  丢样 %2  校验错 %3  最长间隔 %4 ms  抖动 %5 µs")
        .arg(recordsPerSecond, 0, 'f', 0)
        .arg(missingSamples)
        .arg(crcErrors)
        .arg(longestGapMs, 0, 'f', 1)
        .arg(jitterUs, 0, 'f', 0);
}

LinkIntegrity::LinkIntegrity(const Clock& clock) : m_clock(clock) {}

// Records before nowMs + settleMs are neither counted nor stamped, so the first one after it
// starts fresh without a step.
void LinkIntegrity::reset(qint64 settleMs) {
    QMutexLocker lock(&m_mutex);
    m_settleUntilMs = m_clock.nowMs() + settleMs;
    m_figures = LinkIntegrityFigures();
    m_firstSteps.clear();
    m_squaredDeviation = 0;
    m_regularSteps = 0;
    m_windowRecords = 0;
    m_windowStartMs = 0;
}

void LinkIntegrity::addRecord(quint32 timeUs) {
    QMutexLocker lock(&m_mutex);
    if (!countRecord())
        return;
    if (!m_figures.stamped) {
        m_figures.stamped = true;
        m_figures.firstStampUs = timeUs;
    } else {
        const quint32 step = timestamps::step(m_figures.lastStampUs, timeUs);
        // A module that restarted begins a new segment: its first step is no gap.
        if (!timestamps::isRestart(step))
            addStep(step);
    }
    m_figures.lastStampUs = timeUs;
}

void LinkIntegrity::addUnstampedRecord() {
    QMutexLocker lock(&m_mutex);
    countRecord();
}

// The first counted record opens the window. Once 1000 ms have passed, the rate is the window's
// records over its length: 1020 records in 1020 ms give 1000 per second. The record that closes a
// window counts in it.
bool LinkIntegrity::countRecord() {
    const qint64 now = m_clock.nowMs();
    if (now < m_settleUntilMs)
        return false;
    if (m_figures.records == 0)
        m_windowStartMs = now;
    ++m_figures.records;
    ++m_windowRecords;
    if (now - m_windowStartMs >= kRateWindowMs) {
        m_figures.recordsPerSecond = double(m_windowRecords) * 1000.0 / double(now - m_windowStartMs);
        m_windowStartMs = now;
        m_windowRecords = 0;
    }
    return true;
}

void LinkIntegrity::addStep(quint32 step) {
    m_figures.longestGapMs = std::max(m_figures.longestGapMs, step / 1000.0);
    if (m_figures.samplePeriodUs <= 0) {
        m_firstSteps.push_back(step);
        if (m_firstSteps.size() >= kSettleSteps)
            settlePeriod();
        return;
    }
    const double period = m_figures.samplePeriodUs;
    // A step above 1.5 periods is a gap: the missing samples are the rounded ratio less one, so
    // 3000 µs at a 1000 µs period adds 2 and 1600 µs adds 1. Gap steps stay out of the jitter,
    // which is the running RMS of the other steps' deviation from the period.
    if (step > 1.5 * period) {
        m_figures.missingSamples += quint64(std::llround(step / period)) - 1;
        return;
    }
    m_squaredDeviation += (step - period) * (step - period);
    ++m_regularSteps;
    m_figures.jitterUs = std::sqrt(m_squaredDeviation / double(m_regularSteps));
}

// With 15 steps the median is sorted[7]. A median of 0 drops the held steps, and collection starts
// over. Otherwise the held steps are replayed through addStep with the period set, so they count
// for gaps and jitter too.
void LinkIntegrity::settlePeriod() {
    std::vector<quint32> sorted = m_firstSteps;
    std::sort(sorted.begin(), sorted.end());
    // Time stamps that never move (a link that does not carry them) give no period.
    if (sorted[sorted.size() / 2] == 0) {
        m_firstSteps.clear();
        return;
    }
    m_figures.samplePeriodUs = sorted[sorted.size() / 2];
    const std::vector<quint32> held = std::move(m_firstSteps);
    m_firstSteps.clear();
    for (quint32 step : held)
        addStep(step);
}

void LinkIntegrity::addCrcError() {
    QMutexLocker lock(&m_mutex);
    if (m_clock.nowMs() < m_settleUntilMs)
        return;
    ++m_figures.crcErrors;
}

LinkIntegrityFigures LinkIntegrity::figures() const {
    QMutexLocker lock(&m_mutex);
    LinkIntegrityFigures f = m_figures;
    // A stream that stopped reads 0 records per second, not its last rate.
    if (f.records > 0 && m_clock.nowMs() - m_windowStartMs > 2 * kRateWindowMs)
        f.recordsPerSecond = 0;
    return f;
}
