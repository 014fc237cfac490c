#pragma once

// A bench calibration run on the connected module, as the pages meet it, through the hubs:
// measure() turns the stream on and feeds its records to a BenchCalibration until it ends;
// writeAndVerify() backs up the entries the result corrects, writes the corrected values through
// the parameter table (only what differs), reads them back, then measures again. When the
// entries do not read back, the new measurement does not show them applied, or the run is
// cancelled, the old entries are written back: a run that does not take keeps nothing. Runs in
// the calling thread with local waits, as ParameterService does.

#include "parameterservice.h"

#include "core/benchcalibration.h"

#include <QMap>
#include <QString>
#include <functional>

class BenchCalibrator {
public:
    // A run that sees no record for this long has no stream to measure.
    static constexpr int kNoStreamMs = 5000;
    // After a write the module's stream settles on its new entries before it is measured again.
    static constexpr int kSettleMs = 500;

    struct Reports {
        std::function<void(const QString&)> say;
        // After each window of records: the run's light, progress and faces.
        std::function<void(const BenchCalibration&)> window;
    };

    struct Measurement {
        bool ok = false;
        bool stopped = false;
        bool noStream = false; // no record came: there was nothing to measure
        QString failure;       // why the run ended without a result
        BenchCalibration::Result result;
    };

    struct WriteOutcome {
        enum class Status { Verified, WriteFailed, NotVerified, Stopped };
        Status status = Status::WriteFailed;
        QString text;             // the end, as the user reads it
        QMap<int, float> before;  // the entries as they were
        QMap<int, float> written; // the entries written
        QMap<int, float> after;   // the entries the module holds at the end
        bool restored = false;    // the old entries were written back
        BenchCalibration::Verification verification;
    };

    BenchCalibrator(ParameterService::StopCheck stopped, Reports reports)
        : m_stopped(std::move(stopped)), m_reports(std::move(reports)) {}

    Measurement measure(BenchCalibration::Kind kind, qint64 stillMs);
    // verifyStillMs: how long the check measures at rest.
    WriteOutcome writeAndVerify(const BenchCalibration::Result& result, qint64 verifyStillMs);

private:
    bool stopped() const { return m_stopped && m_stopped(); }
    // Writes the old entries back whatever the caller's stop asks; the outcome's text says how.
    void restore(WriteOutcome& outcome, const QString& why);

    ParameterService::StopCheck m_stopped;
    Reports m_reports;
};
