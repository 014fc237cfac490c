#pragma once

// The figures of a station report over a set of finished runs: first-pass yield, failures
// by reason, and per measurement its spread and process capability (Cpk) against its limits.

#include "stationrecipe.h"

#include <QMap>
#include <QString>
#include <QVector>
#include <optional>

class StationStatistics {
public:
    struct Spread {
        QString name;
        QString unit;
        qint64 count = 0;
        double min = 0;
        double mean = 0;
        double max = 0;
        double deviation = 0;      // sample standard deviation
        StationLimit limit;        // the last run's limit
        std::optional<double> cpk; // none without a limit or without spread
    };

    // firstOfUnit: this run is the first of its serial number (a retest is not).
    void addRun(const QString& verdict, const QString& reason, bool firstOfUnit);
    void addMeasurement(const QString& name, const QString& unit, double value, const StationLimit& limit);

    int runs() const { return m_runs; }
    int passed() const { return m_passed; }
    int failed() const { return m_failed; }
    int interrupted() const { return m_interrupted; }
    int stopped() const { return m_stopped; }
    int firstRuns() const { return m_firstRuns; }
    int firstRunsPassed() const { return m_firstPassed; }
    // Share of units that passed at their first run; none without any first run.
    std::optional<double> firstPassYield() const;
    // Failed and interrupted runs by reason code, the code "interrupted" for those cut off.
    const QMap<QString, int>& failuresByReason() const { return m_reasons; }
    QVector<Spread> spreads() const;

private:
    struct Sums {
        QString unit;
        qint64 n = 0;
        double min = 0, max = 0, mean = 0, m2 = 0;
        StationLimit limit;
    };

    int m_runs = 0, m_passed = 0, m_failed = 0, m_interrupted = 0, m_stopped = 0, m_firstRuns = 0,
        m_firstPassed = 0;
    QMap<QString, int> m_reasons;
    QMap<QString, Sums> m_sums;
};
