#include "stationengine.h"

#include "core/appversion.h"
#include "core/log.h"
#include "core/pacing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <utility>

namespace {
constexpr int kKillWaitMs = 3000;
// A records file held by another writer is tried again this often, each try waiting this long.
constexpr int kRecordRetryMs = 200;
constexpr int kBusyWaitMs = 250;
// How long reports wait for a busy records file: a backup copy or a report run over the file
// takes seconds, rarely a minute.
constexpr int kRecordPatienceMs = 60000;
// How long a station that is done waits for its last copy to the shared database.
constexpr int kSharedCopyPatienceMs = 15000;
} // namespace

bool StationUnitLink::setLink(const QString& link, const QString& canPlugin) {
    if (link.startsWith(QLatin1String("can:"))) {
        linkArguments = QStringList{"--can", link.mid(4), "--plugin", canPlugin};
        return link.size() > 4;
    }
    const QString port = link.startsWith(QLatin1String("serial:")) ? link.mid(7) : link;
    linkArguments = QStringList{"--serial", port};
    return !port.isEmpty();
}

StationEngine::StationEngine(QObject* parent)
    : QObject(parent), m_recordPatienceMs(int(Pacing::fromEnvironment().timeout(kRecordPatienceMs))) {
    m_unitProgram = QDir(QCoreApplication::applicationDirPath()).filePath("dazirarav-cli");
    m_flushTimer.setSingleShot(true);
    connect(&m_sync, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this](int code, QProcess::ExitStatus status) {
                const QString why = QString::fromUtf8(m_sync.readAllStandardError()).trimmed();
                if (status != QProcess::NormalExit || code != 0)
                    Q_EMIT syncFailed(why.isEmpty() ? QStringLiteral("the copy ended with code %1").arg(code)
                                                    : why);
                if (m_syncAgain)
                    requestSync();
            });
    connect(&m_flushTimer, &QTimer::timeout, this, &StationEngine::flushReports);
}

StationEngine::~StationEngine() {
    // A copy still running ends with the station; its runs stay queued for the next one.
    m_sync.disconnect(this);
    cancel();
    // The records may have been given back meanwhile.
    for (const QString& runId : std::as_const(m_notClosed))
        closeNotRecorded(runId);
}

bool StationEngine::closeNotRecorded(const QString& runId) {
    return m_store.closeRun(runId, QStringLiteral("FAIL"), QStringLiteral("NOT_RECORDED"),
                            QStringLiteral("the station could not record the unit's reports"));
}

bool StationEngine::openRecords(const QString& path, QString* error) {
    // One station per records file: then every run still marked running was cut off.
    m_lock = std::make_unique<QLockFile>(path + ".lock");
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(100)) {
        *error = QStringLiteral("%1 is in use by another station").arg(path);
        m_lock.reset();
        return false;
    }
    if (!m_store.openLocal(path, error))
        return false;
    m_recordsPath = QFileInfo(path).absoluteFilePath();
    // The engine waits for a busy file itself, without holding up its units' output.
    m_store.setBusyTimeout(kBusyWaitMs);
    m_interruptedAtOpen = m_store.closeInterrupted();
    return true;
}

QString StationEngine::runId(int unit) const {
    return unit >= 0 && size_t(unit) < m_units.size() ? m_units[size_t(unit)]->runId : QString();
}

bool StationEngine::start(const QString& recipePath, const StationRecipe& recipe,
                          const QVector<StationUnitLink>& units, const QString& operatorName) {
    if (isRunning() || !m_store.isOpen())
        return false;
    m_units.clear();
    m_passed = m_failed = 0;
    for (const StationUnitLink& spec : units) {
        const int index = int(m_units.size());
        auto unit = std::make_unique<Unit>();
        unit->spec = spec;
        StationRun run;
        run.station = recipe.station;
        run.operatorName = operatorName;
        run.recipeName = recipe.name;
        run.recipeHash = recipe.hash;
        run.goldenHash = recipe.goldenHash;
        run.imageHash = recipe.imageHash;
        run.toolVersion = QString::fromLatin1(kAppVersion);
        run.link = spec.linkName();
        run.scannedLabel = spec.scannedLabel;
        unit->runId = beginRun(run);
        unit->process = std::make_unique<QProcess>();
        QProcess* process = unit->process.get();
        connect(process, &QProcess::readyReadStandardOutput, this, [this, index] { readLines(index); });
        connect(process, &QProcess::readyReadStandardError, this, [this, index] {
            Unit& u = *m_units[size_t(index)];
            QList<QByteArray> notes;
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
        // The unit refuses files that are not the ones recorded with its run.
        QStringList arguments{"station",
                              "unit",
                              QFileInfo(recipePath).absoluteFilePath(),
                              "--watch-stdin",
                              "--sha256",
                              QStringList{recipe.hash, recipe.goldenHash, recipe.imageHash}.join(',')};
        arguments += spec.linkArguments;
        if (!spec.scannedLabel.isEmpty())
            arguments += QStringList{"--scan", spec.scannedLabel};
        process->setProgram(m_unitProgram);
        process->setArguments(arguments);
        m_units.push_back(std::move(unit));
    }
    for (size_t i = 0; i < m_units.size(); ++i) {
        Unit& u = *m_units[i];
        if (u.runId.isEmpty()) {
            // The records refused the run: nothing of it could be kept, so it does not start.
            u.verdict = QStringLiteral("FAIL");
            u.reason = QStringLiteral("NOT_RECORDED");
            u.done = true;
            ++m_failed;
            Q_EMIT unitFinished(int(i), u.verdict, u.reason);
            continue;
        }
        ++m_running;
        u.deadline.start(m_unitTimeoutMs);
        u.process->start();
    }
    if (m_running == 0)
        Q_EMIT finished(m_passed, m_failed);
    return true;
}

QString StationEngine::beginRun(const StationRun& run) {
    // Nothing runs yet, so waiting here for a busy file holds up no unit.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QString id = m_store.beginRun(run);
        if (!id.isEmpty() || waited.elapsed() >= m_recordPatienceMs)
            return id;
        QThread::msleep(kRecordRetryMs);
    }
}

void StationEngine::readLines(int index) {
    Unit& u = *m_units[size_t(index)];
    u.pending += u.process->readAllStandardOutput();
    QList<QByteArray> lines;
    int end;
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
    // A run with reports lost must not be completed by later ones: it would read as whole.
    if (u.notRecorded)
        return;
    for (const QByteArray& line : lines) {
        const std::optional<StationEvent> event = StationEvent::fromLine(line);
        // Anything else the unit printed still belongs in its transcript.
        StationEvent e = event ? *event : StationEvent::note(QString::fromUtf8(line));
        QByteArray recorded = event ? line : e.toLine();
        // A verdict given after the station ended the unit is the cut-off run's, not the module's:
        // it goes into the transcript and the station's own ending stands.
        if (e.kind == StationEvent::Kind::Verdict && !u.closeStatus.isEmpty() &&
            e.monotonicMs >= u.closedAtMs) {
            e = StationEvent::note(
                QStringLiteral("after the station ended the unit: %1 %2").arg(e.result, e.reason));
            recorded = e.toLine();
        }
        m_queue.append({u.runId, e, recorded});
        m_queueUnits.append(index);
    }
    // While the records are busy the retry's own pace holds.
    if (!m_queue.isEmpty() && !m_flushTimer.isActive())
        m_flushTimer.start(m_busySince.isValid() ? kRecordRetryMs : 0);
}

void StationEngine::flushReports() {
    m_flushTimer.stop();
    if (!recordQueued()) {
        retryLater();
        return;
    }
    for (size_t i = 0; i < m_units.size(); ++i) {
        Unit& u = *m_units[i];
        if (u.exited && !u.done && !closeUnit(int(i))) {
            retryLater();
            return;
        }
    }
    m_busySince.invalidate();
}

bool StationEngine::recordQueued() {
    if (m_queue.isEmpty())
        return true;
    if (!m_store.recordAll(m_queue)) {
        LOG_WARN() << "station: reports wait for the records:" << m_store.lastError();
        return false;
    }
    const QVector<StationStore::Report> reports = std::exchange(m_queue, {});
    const QVector<int> units = std::exchange(m_queueUnits, {});
    for (int i = 0; i < reports.size(); ++i) {
        const StationEvent& e = reports[i].event;
        Unit& u = *m_units[size_t(units[i])];
        Q_EMIT unitReport(units[i], e);
        if (e.kind == StationEvent::Kind::Step)
            Q_EMIT unitStep(units[i], e.step, e.result, e.reason);
        if (e.kind == StationEvent::Kind::Verdict) {
            u.verdict = e.result;
            u.reason = e.reason;
        }
    }
    return true;
}

void StationEngine::retryLater() {
    if (!m_busySince.isValid())
        m_busySince.start();
    if (m_busySince.elapsed() >= m_recordPatienceMs) {
        giveUpRecording();
        return;
    }
    m_flushTimer.start(kRecordRetryMs);
}

void StationEngine::giveUpRecording() {
    m_busySince.invalidate();
    for (const int index : std::as_const(m_queueUnits))
        m_units[size_t(index)]->notRecorded = true;
    for (auto& unit : m_units) {
        if (unit->exited && !unit->done)
            unit->notRecorded = true;
    }
    m_queue.clear();
    m_queueUnits.clear();
    for (size_t i = 0; i < m_units.size(); ++i) {
        Unit& u = *m_units[i];
        if (!u.notRecorded || u.done)
            continue;
        LOG_WARN() << "station: unit" << i + 1 << "fails NOT_RECORDED:" << m_store.lastError();
        if (u.exited)
            closeUnit(int(i));
    }
}

void StationEngine::overrun(int index) {
    Unit& u = *m_units[size_t(index)];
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
    if (!isUnitRunning(unit) || !m_units[size_t(unit)]->closeStatus.isEmpty())
        return;
    Unit& u = *m_units[size_t(unit)];
    endUnit(u, QStringLiteral("stopped"), QStringLiteral("STOPPED"));
    // The unit runner closes its link in order on SIGTERM; the deadline kills it if it does not.
    u.process->terminate();
    u.deadline.start(kKillWaitMs);
}

void StationEngine::unitEnded(int index, int exitCode, QProcess::ExitStatus status) {
    Unit& u = *m_units[size_t(index)];
    u.deadline.stop();
    readLines(index);
    if (!u.pending.trimmed().isEmpty())
        handleLines(index, {u.pending.trimmed()});
    u.pending.clear();
    u.exited = true;
    u.exitNote = status == QProcess::CrashExit
                     ? QStringLiteral("the unit runner crashed")
                     : QStringLiteral("the unit runner ended with code %1 and no verdict").arg(exitCode);
    // Everything the unit said is recorded before its run is closed.
    flushReports();
}

bool StationEngine::closeUnit(int index) {
    Unit& u = *m_units[size_t(index)];
    if (u.notRecorded) {
        // The records may still take the failure; if not, the run stays open and the next start
        // closes it as interrupted. Either way it is not a pass.
        if (!closeNotRecorded(u.runId))
            m_notClosed << u.runId;
        u.verdict = QStringLiteral("FAIL");
        u.reason = QStringLiteral("NOT_RECORDED");
    } else if (u.verdict.isEmpty()) {
        const bool stationEnded = !u.closeStatus.isEmpty();
        const QString verdict = stationEnded ? u.closeStatus : QStringLiteral("interrupted");
        const QString reason = stationEnded ? u.closeReason : QStringLiteral("INTERRUPTED");
        const QString note =
            stationEnded ? QStringLiteral("the station ended the unit: %1").arg(u.closeReason) : u.exitNote;
        if (!m_store.closeRun(u.runId, verdict, reason, note)) {
            LOG_WARN() << "station: a run waits to be closed:" << m_store.lastError();
            return false;
        }
        u.verdict = verdict;
        u.reason = reason;
    }
    u.done = true;
    if (u.verdict == QLatin1String("PASS"))
        ++m_passed;
    else
        ++m_failed;
    Q_EMIT unitFinished(index, u.verdict, u.reason);
    requestSync();
    if (--m_running == 0)
        Q_EMIT finished(m_passed, m_failed);
    return true;
}

void StationEngine::requestSync() {
    if (m_syncUrl.isEmpty())
        return;
    if (m_sync.state() != QProcess::NotRunning) {
        m_syncAgain = true;
        return;
    }
    m_syncAgain = false;
    // The address may hold a password: it goes by the environment, not the command line.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kSyncUrlVariable), m_syncUrl);
    m_sync.setProcessEnvironment(environment);
    m_sync.start(m_unitProgram, {"station", "sync", "--beside-station", "--db", m_recordsPath});
}

void StationEngine::finishSync() {
    QElapsedTimer waited;
    waited.start();
    while ((m_sync.state() != QProcess::NotRunning || m_syncAgain) &&
           waited.elapsed() < kSharedCopyPatienceMs) {
        if (m_sync.state() == QProcess::NotRunning)
            requestSync();
        m_sync.waitForFinished(50);
        QCoreApplication::processEvents();
    }
    if (m_sync.state() != QProcess::NotRunning) {
        m_sync.kill();
        m_sync.waitForFinished(kKillWaitMs);
        Q_EMIT syncFailed(QStringLiteral("the shared database did not answer within %1 s")
                              .arg(kSharedCopyPatienceMs / 1000));
    }
}
