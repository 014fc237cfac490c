/*
 * Runs one child process per unit: the CLI's "station unit" with the recipe. Every output line is
 * turned into a StationEvent and recorded under the unit's run in a StationStore, opened first by
 * openRecords. Lines travel readLines → handleLines → m_queue, and a zero-interval timer then runs
 * flushReports, which writes the batch and emits the per-unit signals. stopUnit, overrun and
 * cancel first mark the unit's own ending in closeStatus; unitEnded then closes the run and counts
 * it. After each unit ends, unsynced runs are pushed to m_syncUrl when one is set.
 */
#include "stationengine.h"

#include "core/appversion.h"
#include "core/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <utility>

namespace {
constexpr int kKillWaitMs = 3000;
}

// "can:can0" gives --can can0 --plugin canPlugin and returns false only for a bare "can:".
// "serial:/dev/ttyUSB0" and "/dev/ttyUSB0" both give --serial /dev/ttyUSB0, and an empty port
// returns false.
bool StationUnitSpec::setLink(const QString& link, const QString& canPlugin) {
    if (link.startsWith(QLatin1String("can:"))) {
        linkArguments = QStringList{"--can", link.mid(4), "--plugin", canPlugin};
        return link.size() > 4;
    }
    const QString port = link.startsWith(QLatin1String("serial:")) ? link.mid(7) : link;
    linkArguments = QStringList{"--serial", port};
    return !port.isEmpty();
}

StationEngine::StationEngine(QObject* parent) : QObject(parent) {
    // The unit runner is looked for next to the application's own executable.
    m_unitProgram = QDir(QCoreApplication::applicationDirPath()).filePath("dazirarav-cli");
    m_flushTimer.setSingleShot(true);
    // A single-shot, zero-interval timer: flushReports runs once control returns to the event
    // loop, so lines from several reads go into one recordAll.
    m_flushTimer.setInterval(0);
    connect(&m_flushTimer, &QTimer::timeout, this, &StationEngine::flushReports);
}

StationEngine::~StationEngine() {
    cancel();
}

bool StationEngine::openRecords(const QString& path, QString* error) {
    // One station per records file: then every run still marked running was cut off.
    m_lock = std::make_unique<QLockFile>(path + ".lock");
    // A stale-lock time of 0 keeps the lock's age from ever making it stale. tryLock waits at most
    // 100 ms; error must not be null.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(100)) {
        *error = QStringLiteral("%1 is in use by another station").arg(path);
        m_lock.reset();
        return false;
    }
    if (!m_store.openLocal(path, error))
        return false;
    // The lock is held, so closeInterrupted can treat every run left marked running as cut off.
    // Its result is kept in m_interruptedAtOpen.
    m_interruptedAtOpen = m_store.closeInterrupted();
    return true;
}

QString StationEngine::runId(int unit) const {
    // An index out of range yields an empty string.
    return unit >= 0 && size_t(unit) < m_units.size() ? m_units[size_t(unit)]->runId : QString();
}

bool StationEngine::start(const QString& recipePath, const StationRecipe& recipe,
                          const QVector<StationUnitSpec>& units, const QString& operatorName) {
    // Refused while units still run or before openRecords has succeeded.
    if (isRunning() || !m_store.isOpen())
        return false;
    m_units.clear();
    m_passed = m_failed = 0;
    for (const StationUnitSpec& spec : units) {
        // Lambdas capture the index, not the Unit, and look it up in m_units; each Unit lives
        // behind a unique_ptr.
        const int index = int(m_units.size());
        auto unit = std::make_unique<Unit>();
        unit->spec = spec;
        StationRun run;
        run.station = recipe.station;
        run.operatorName = operatorName;
        run.recipeName = recipe.name;
        run.recipeHash = recipe.hash;
        run.toolVersion = QString::fromLatin1(kAppVersion);
        run.link = spec.linkName();
        run.scannedLabel = spec.scannedLabel;
        // An empty id means the records refused the run; the second loop then fails that unit
        // without starting it.
        unit->runId = m_store.beginRun(run);
        unit->process = std::make_unique<QProcess>();
        QProcess* process = unit->process.get();
        connect(process, &QProcess::readyReadStandardOutput, this, [this, index] { readLines(index); });
        connect(process, &QProcess::readyReadStandardError, this, [this, index] {
            Unit& u = *m_units[size_t(index)];
            QList<QByteArray> notes;
            // stderr is never parsed as events: each non-blank line becomes a note in the
            // transcript.
            for (const QByteArray& line : u.process->readAllStandardError().split('\n')) {
                if (!line.trimmed().isEmpty())
                    notes << StationEvent::note(QString::fromUtf8(line)).toLine();
            }
            handleLines(index, notes);
        });
        connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
                [this, index](int code, QProcess::ExitStatus status) { unitEnded(index, code, status); });
        unit->deadline.setSingleShot(true);
        connect(&unit->deadline, &QTimer::timeout, this, [this, index] { overrun(index); });
        // For example: station unit /abs/recipe.json --watch-stdin --serial /dev/ttyUSB0 --scan
        // LABEL.
        QStringList arguments{"station", "unit", QFileInfo(recipePath).absoluteFilePath(), "--watch-stdin"};
        arguments += spec.linkArguments;
        if (!spec.scannedLabel.isEmpty())
            arguments += QStringList{"--scan", spec.scannedLabel};
        process->setProgram(m_unitProgram);
        process->setArguments(arguments);
        m_units.push_back(std::move(unit));
    }
    // Every run is begun in the records before any process starts.
    for (size_t i = 0; i < m_units.size(); ++i) {
        Unit& u = *m_units[i];
        if (u.runId.isEmpty()) {
            // The records refused the run: nothing of it could be kept, so it does not start.
            u.verdict = QStringLiteral("FAIL");
            ++m_failed;
            continue;
        }
        ++m_running;
        // The deadline starts with the process; when it fires, overrun fails the unit as TIMEOUT
        // and kills it.
        u.deadline.start(m_unitTimeoutMs);
        u.process->start();
    }
    if (m_running == 0)
        Q_EMIT finished(m_passed, m_failed);
    return true;
}

void StationEngine::readLines(int index) {
    Unit& u = *m_units[size_t(index)];
    u.pending += u.process->readAllStandardOutput();
    QList<QByteArray> lines;
    int end;
    // A trailing partial line stays in pending until its newline arrives. "abc\nde" handles "abc"
    // and keeps "de".
    while ((end = u.pending.indexOf('\n')) >= 0) {
        const QByteArray line = u.pending.left(end).trimmed();
        u.pending.remove(0, end + 1);
        if (!line.isEmpty())
            lines << line;
    }
    handleLines(index, lines);
}

void StationEngine::handleLines(int index, const QList<QByteArray>& lines) {
    const Unit& u = *m_units[size_t(index)];
    for (const QByteArray& line : lines) {
        const std::optional<StationEvent> event = StationEvent::fromLine(line);
        // Anything else the unit printed still belongs in its transcript.
        StationEvent e = event ? *event : StationEvent::note(QString::fromUtf8(line));
        // A parsed line is recorded exactly as printed; anything else is recorded as the note's
        // own line.
        QByteArray recorded = event ? line : e.toLine();
        // A verdict given after the station ended the unit is the cut-off run's, not the module's:
        // it goes into the transcript and the station's own ending stands.
        if (e.kind == StationEvent::Kind::Verdict && !u.closeStatus.isEmpty() && e.monotonicMs >= u.closedAtMs) {
            e = StationEvent::note(
                QStringLiteral("after the station ended the unit: %1 %2").arg(e.result, e.reason));
            recorded = e.toLine();
        }
        // m_queue and m_queueUnits grow together, so entry i of each belongs to the same report.
        m_queue.append({u.runId, e, recorded});
        m_queueUnits.append(index);
    }
    if (!m_queue.isEmpty())
        m_flushTimer.start();
}

void StationEngine::flushReports() {
    m_flushTimer.stop();
    if (m_queue.isEmpty())
        return;
    // Both queues are emptied before any signal, so lines handled from a slot start a fresh batch.
    const QVector<StationStore::Report> reports = std::exchange(m_queue, {});
    const QVector<int> units = std::exchange(m_queueUnits, {});
    // A failed write is only logged: the signals still go out, and verdicts are still taken.
    if (!m_store.recordAll(reports)) {
        LOG_WARN() << "station: reports could not be recorded:" << m_store.lastError();
    }
    for (int i = 0; i < reports.size(); ++i) {
        const StationEvent& e = reports[i].event;
        Unit& u = *m_units[size_t(units[i])];
        Q_EMIT unitReport(units[i], e);
        if (e.kind == StationEvent::Kind::Step)
            Q_EMIT unitStep(units[i], e.step, e.result, e.reason);
        if (e.kind == StationEvent::Kind::Verdict) {
            // Within a batch, the last verdict a unit gave is the one kept.
            u.verdict = e.result;
            u.reason = e.reason;
        }
    }
}

void StationEngine::overrun(int index) {
    Unit& u = *m_units[size_t(index)];
    // A unit that already ended is left alone; unitEnded handles it.
    if (u.process->state() == QProcess::NotRunning)
        return;
    // A stopped unit that has not closed its link in time is killed with its stop standing.
    if (u.closeStatus.isEmpty())
        endUnit(u, QStringLiteral("FAIL"), QStringLiteral("TIMEOUT"));
    u.process->kill();
}

void StationEngine::endUnit(Unit& unit, const QString& status, const QString& reason) {
    unit.closeStatus = status;
    unit.closeReason = reason;
    unit.closedAtMs = StationEvent::monotonicNow();
}

void StationEngine::cancel() {
    for (auto& unit : m_units) {
        // Blocks up to kKillWaitMs per unit that is still running; the destructor relies on this.
        if (unit->process && unit->process->state() != QProcess::NotRunning) {
            if (unit->closeStatus.isEmpty()) // a stop under way stands
                endUnit(*unit, QStringLiteral("FAIL"), QStringLiteral("CANCELLED"));
            unit->process->kill();
            unit->process->waitForFinished(kKillWaitMs);
        }
    }
}

bool StationEngine::isUnitRunning(int unit) const {
    return unit >= 0 && size_t(unit) < m_units.size() && m_units[size_t(unit)]->process &&
           m_units[size_t(unit)]->process->state() != QProcess::NotRunning;
}

void StationEngine::stopUnit(int unit) {
    // A unit that is not running, or that the station is already ending, is ignored.
    if (!isUnitRunning(unit) || !m_units[size_t(unit)]->closeStatus.isEmpty())
        return;
    Unit& u = *m_units[size_t(unit)];
    endUnit(u, QStringLiteral("stopped"), QStringLiteral("STOPPED"));
    // The unit runner closes its link in order on SIGTERM; the deadline kills it if it does not.
    u.process->terminate();
    // The same deadline timer is reused with kKillWaitMs, so overrun kills the process if it has
    // not exited by then, keeping the stop.
    u.deadline.start(kKillWaitMs);
}

void StationEngine::unitEnded(int index, int exitCode, QProcess::ExitStatus status) {
    Unit& u = *m_units[size_t(index)];
    u.deadline.stop();
    // Reads the last output and then handles a final line that had no newline, so nothing printed
    // is lost.
    readLines(index);
    if (!u.pending.trimmed().isEmpty())
        handleLines(index, {u.pending.trimmed()});
    u.pending.clear();
    // Everything the unit said is recorded before its run is closed.
    flushReports();
    // The station's ending is recorded only if the unit gave no verdict of its own. Verdicts after
    // the ending were turned into notes in handleLines.
    if (!u.closeStatus.isEmpty() && u.verdict.isEmpty()) {
        m_store.closeRun(u.runId, u.closeStatus, u.closeReason,
                         QStringLiteral("the station ended the unit: %1").arg(u.closeReason));
        u.verdict = u.closeStatus;
        u.reason = u.closeReason;
    } else if (u.verdict.isEmpty()) {
        const QString why = status == QProcess::CrashExit
                                ? QStringLiteral("the unit runner crashed")
                                : QStringLiteral("the unit runner ended with code %1 "
                                                 "and no verdict")
                                      .arg(exitCode);
        m_store.closeRun(u.runId, QStringLiteral("interrupted"), QStringLiteral("INTERRUPTED"), why);
        u.verdict = QStringLiteral("interrupted");
        u.reason = QStringLiteral("INTERRUPTED");
    }
    // Anything but PASS counts as failed, including "stopped" and "interrupted".
    if (u.verdict == QLatin1String("PASS"))
        ++m_passed;
    else
        ++m_failed;
    Q_EMIT unitFinished(index, u.verdict, u.reason);
    if (!m_syncUrl.isEmpty()) {
        QString why;
        if (!syncPending(&why))
            Q_EMIT syncFailed(why);
    }
    // The last unit to end emits finished with the totals.
    if (--m_running == 0)
        Q_EMIT finished(m_passed, m_failed);
}

bool StationEngine::syncPending(QString* error) {
    if (m_syncUrl.isEmpty())
        return true;
    // With nothing queued, this returns true without connecting.
    const QStringList queued = m_store.unsyncedRuns();
    if (queued.isEmpty())
        return true;
    // The remote connection is kept across calls and opened again only when there is none or it
    // has closed.
    if (!m_remote || !m_remote->isOpen()) {
        m_remote = std::make_unique<StationStore>();
        if (!m_remote->openRemote(m_syncUrl, error)) {
            m_remote.reset();
            return false;
        }
    }
    for (const QString& id : queued) {
        // Stops at the first push that fails. The runs not yet pushed stay unsynced for the next
        // call.
        if (!m_store.pushRun(id, *m_remote)) {
            *error = m_store.lastError();
            // The connection may be gone; the next try opens a new one.
            m_remote.reset();
            return false;
        }
    }
    return true;
}
