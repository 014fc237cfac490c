/*
 * Drives bench calibration runs on the module through the receive and send hubs. measure() listens
 * for AHRS records and feeds them to a BenchCalibration while it is running. It waits locally
 * until the run ends, no stream appears, the time limit passes or the caller stops.
 * writeAndVerify() reads the parameter table, adds each channel's correction to its entry, applies
 * the new values, lets the stream settle and measures again. Any failure after the table is read
 * goes through restore(), which writes the backed-up entries back without a stop check.
 */
#include "benchcalibrator.h"

#include "goldenapply.h"
#include "recvdatahandlemanager.h"
#include "senddatahandlemanager.h"

#include "core/commonfunctions.h"
#include "core/goldentable.h"
#include "core/metatypes.h"
#include "core/pacing.h"
#include "core/protocolids.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// The longest a run may take before its own limits end it, with room for a late stream.
qint64 runLimitMs(BenchCalibration::Kind kind, qint64 stillMs) {
    // An accel run measures each face in turn, so it gets FaceCount times one face's time-out plus
    // the still time; other kinds get one still period plus kGiveUpMs. For example, a rest run
    // with stillMs 3000 is allowed 3000 + kGiveUpMs + 10000 ms.
    constexpr qint64 kMarginMs = 10000;
    if (kind == BenchCalibration::Kind::Accel)
        return BenchCalibration::FaceCount * (BenchCalibration::kFaceTimeoutMs + stillMs) + kMarginMs;
    return stillMs + BenchCalibration::kGiveUpMs + kMarginMs;
}

// Re-keys the entries by quint32, the key type GoldenTable::fromValues takes; writeAndVerify only
// puts entries of zero or above here.
QMap<quint32, float> asTable(const QMap<int, float>& entries) {
    QMap<quint32, float> table;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        table.insert(quint32(it.key()), it.value());
    return table;
}

} // namespace

BenchCalibrator::Measurement BenchCalibrator::measure(BenchCalibration::Kind kind, qint64 stillMs) {
    Measurement m;
    BenchCalibration run(kind, stillMs);
    run.setSay(m_reports.say);
    int records = 0;
    // The local receiver owns the connection, so it is dropped when measure() returns and later
    // records no longer reach the locals this lambda captures by reference.
    QObject receiver;
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                     &receiver, [&](int id, const QVariant& var1, const QVariant&) {
                         // Only AHRS records count, and only while the run is Running; records
                         // that arrive after it has ended are ignored.
                         if (id != PageMessage::AhrsRecord || run.state() != BenchCalibration::State::Running)
                             return;
                         run.add(var1.value<AhrsData>());
                         // Every kWindowSamples records the window report gets the run, so the
                         // page can follow its progress.
                         if (++records % RestDetector::kWindowSamples == 0 && m_reports.window)
                             m_reports.window(run);
                     });
    // The stream on, as the AHRS page asks for it.
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(
        WorkerMessage::AhrsCommands,
        QVariantList{int(Command::SetMode), 1.0f, 0.0f, 4660u, 43981u, 100u, 200u}, QVariant());
    // sinceStart only serves the no-stream case: with no record after kNoStreamMs the wait ends
    // early instead of running to the full limit.
    QElapsedTimer sinceStart;
    sinceStart.start();
    CommonFunctions::BoundedWait wait;
    wait.deadlineMs = CommonFunctions::nowMs() + runLimitMs(kind, stillMs);
    wait.pauseMs = 20;
    // Checked every 20 ms; any state other than Running ends the wait, as does a silent stream.
    wait.met = [&] {
        return run.state() != BenchCalibration::State::Running ||
               (records == 0 && sinceStart.elapsed() > kNoStreamMs);
    };
    wait.aborted = [this] { return stopped(); };
    const CommonFunctions::WaitEnd end = CommonFunctions::waitUntil(wait);
    // A last window report after the wait, so the page shows the final state even when the last
    // records did not fill a window.
    if (m_reports.window)
        m_reports.window(run);
    // The failure text is chosen in this order: a stop, then no stream, then a run still Running
    // at the limit, else whatever the run itself reports.
    if (end == CommonFunctions::WaitEnd::Aborted) {
        m.stopped = true;
        m.failure = QCoreApplication::translate("BenchCalibrator", "已取消");
    } else if (records == 0) {
        m.noStream = true;
        m.failure = QCoreApplication::translate("BenchCalibrator", "没有收到测量数据");
    } else if (run.state() == BenchCalibration::State::Running) {
        m.failure = QCoreApplication::translate("BenchCalibrator", "标定未在时限内完成");
    } else {
        m.failure = run.failure();
    }
    m.result = run.result();
    m.ok = run.state() == BenchCalibration::State::Done && !m.stopped;
    return m;
}

BenchCalibrator::WriteOutcome BenchCalibrator::writeAndVerify(const BenchCalibration::Result& result,
                                                              qint64 verifyStillMs) {
    WriteOutcome outcome;
    // This service carries the caller's stop, unlike the one restore() makes for itself.
    ParameterService service(m_stopped);
    QMap<quint32, float> table;
    QString error;
    // Without the current table there is nothing to back up, so nothing is written and the status
    // stays WriteFailed.
    if (!service.readTable(&table, &error)) {
        outcome.text = QCoreApplication::translate("BenchCalibrator", "读取参数表失败：%1").arg(error);
        return outcome;
    }
    QMap<int, double> change;
    for (const BenchCalibration::Channel& c : result.channels) {
        if (c.entry < 0)
            continue;
        // The new value is the current one plus the correction, and an entry missing from the
        // table reads as 0. For example, was 1.5 and value 0.25 give 1.75 written and a change of
        // 0.25.
        const float was = table.value(quint32(c.entry));
        const float now = float(double(was) + c.value);
        outcome.before.insert(c.entry, was);
        outcome.written.insert(c.entry, now);
        change.insert(c.entry, double(now) - double(was));
    }
    // Until the apply succeeds, the module is taken to hold the old entries.
    outcome.after = outcome.before;
    const GoldenApply::Result applied =
        GoldenApply(service).apply(GoldenTable::fromValues(asTable(outcome.written)));
    if (!applied.ok) {
        // A failed apply during a stop is reported as Stopped; in either case the old entries are
        // written back.
        outcome.status = stopped() ? WriteOutcome::Status::Stopped : WriteOutcome::Status::WriteFailed;
        restore(outcome, applied.error.isEmpty()
                             ? QCoreApplication::translate("BenchCalibrator", "写入后读回不一致")
                             : applied.error);
        return outcome;
    }
    outcome.after = outcome.written;
    // The settle time is scaled by the environment's pacing before the stream is measured on the
    // new entries.
    CommonFunctions::delayMs(Pacing::fromEnvironment().pause(kSettleMs));
    const BenchCalibration::Kind checkKind =
        result.kind == BenchCalibration::Kind::Accel ? BenchCalibration::Kind::Rest : result.kind;
    const Measurement check = measure(checkKind, verifyStillMs);
    if (!check.ok) {
        outcome.status = check.stopped ? WriteOutcome::Status::Stopped : WriteOutcome::Status::NotVerified;
        restore(outcome,
                QCoreApplication::translate("BenchCalibrator", "验证测量失败：%1").arg(check.failure));
        return outcome;
    }
    // The measured change is compared with the change written; an empty error text falls back to a
    // general message.
    outcome.verification = BenchCalibration::verify(result, change, check.result);
    if (!outcome.verification.passed) {
        outcome.status = WriteOutcome::Status::NotVerified;
        restore(outcome, outcome.verification.error.isEmpty()
                             ? QCoreApplication::translate("BenchCalibrator", "标定未生效")
                             : outcome.verification.error);
        return outcome;
    }
    outcome.status = WriteOutcome::Status::Verified;
    outcome.text = QCoreApplication::translate("BenchCalibrator", "标定已写入并验证生效");
    return outcome;
}

void BenchCalibrator::restore(WriteOutcome& outcome, const QString& why) {
    // Putting the old entries back is not cancelled: a cancelled run keeps nothing.
    ParameterService service;
    // Written back through a service without a stop, so even a cancelled run gets its old entries
    // back.
    const GoldenApply::Result back =
        GoldenApply(service).apply(GoldenTable::fromValues(asTable(outcome.before)));
    if (back.ok) {
        outcome.restored = true;
        outcome.after = outcome.before;
        outcome.text = QCoreApplication::translate("BenchCalibrator", "%1，已恢复原值").arg(why);
    } else {
        outcome.text =
            QCoreApplication::translate("BenchCalibrator", "%1，恢复原值失败：%2")
                .arg(why, back.error.isEmpty() ? QCoreApplication::translate("BenchCalibrator", "读回不一致")
                                               : back.error);
    }
}
