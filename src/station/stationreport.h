#pragma once

// The station's reports over its records: the figures (first-pass yield, failures by reason,
// per-measurement spread and Cpk) and the runs, as CSV, JUnit XML or an HTML page.

#include "core/stationstatistics.h"

#include <QDateTime>
#include <QString>
#include <optional>

class StationStore;

class StationReport {
public:
    enum class Format { Csv, Junit, Html };

    // "csv", "junit" or "html".
    static std::optional<Format> formatNamed(const QString& name);
    // The figures over the runs started at or after since (all when invalid).
    static StationStatistics statistics(StationStore& store, const QDateTime& since);
    static QString write(StationStore& store, const QDateTime& since, Format format);
};
