/*
 * Keeps a station's test records in SQL, either in a local SQLite file or on a shared PostgreSQL
 * server. Each StationStore owns a uniquely named Qt connection and keeps its last failure text in
 * m_error. A run is opened by beginRun with status 'running'. Its events are added by record or
 * recordAll inside transactions, and it is closed by a verdict event or by closeRun;
 * closeInterrupted closes runs left open by an earlier session. Finished runs can be read back for
 * reports. pushPending copies the unsynced ones, table by table, into a remote store and marks
 * them synced.
 */
#include "stationstore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <cmath>
#include <limits>

namespace {

// An invalid time gives an empty string. Valid times become UTC with milliseconds, so the same
// instant always yields the same text.
QString stamp(const QDateTime& t) {
    return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// The lower bound of a time filter: every run when since is not set.
QString sinceStamp(const QDateTime& since) {
    // "0" compares below any stamp for a year from 1000 on, because text comparison looks at the
    // first character first.
    return since.isValid() ? stamp(since) : QStringLiteral("0");
}

// An empty or NULL column, such as ended_utc of a run that is still open, gives an invalid
// QDateTime.
QDateTime fromStamp(const QVariant& v) {
    return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
}

// BIGINT and DOUBLE PRECISION mean the same to SQLite and PostgreSQL; times are ISO 8601 UTC
// texts, which sort as they read.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS units (serial TEXT PRIMARY KEY, board TEXT, first_run TEXT, "
    "last_run TEXT)",
    "CREATE TABLE IF NOT EXISTS runs (id TEXT PRIMARY KEY, station TEXT, operator TEXT, recipe_name TEXT, "
    "recipe_hash TEXT, tool_version TEXT, link TEXT, scanned TEXT, serial TEXT, firmware BIGINT, board TEXT, "
    "started_utc TEXT, ended_utc TEXT, status TEXT, reason TEXT, retest_of TEXT, synced BIGINT DEFAULT 0, "
    "golden_hash TEXT, image_hash TEXT)",
    "CREATE INDEX IF NOT EXISTS runs_serial ON runs (serial, started_utc)",
    "CREATE INDEX IF NOT EXISTS runs_started ON runs (started_utc)",
    "CREATE INDEX IF NOT EXISTS runs_status ON runs (status)",
    "CREATE TABLE IF NOT EXISTS steps (run_id TEXT, step TEXT, result TEXT, reason TEXT, detail TEXT, "
    "started_utc TEXT, started_mono BIGINT, ended_utc TEXT, ended_mono BIGINT, PRIMARY KEY (run_id, step))",
    "CREATE TABLE IF NOT EXISTS measurements (run_id TEXT, name TEXT, value DOUBLE PRECISION, "
    "low DOUBLE PRECISION, high DOUBLE PRECISION, unit TEXT, reason TEXT, passed BIGINT, "
    "PRIMARY KEY (run_id, name))",
    "CREATE TABLE IF NOT EXISTS transcript (run_id TEXT, seq BIGINT, mono BIGINT, utc TEXT, line TEXT, "
    "PRIMARY KEY (run_id, seq))",
};

// runFrom reads these columns by position, so their order here must match its indexes 0 to 17.
// pushRun copies exactly these columns, so synced takes the remote default of 0.
const char kRunColumns[] = "id, station, operator, recipe_name, recipe_hash, tool_version, link, scanned, "
                           "serial, firmware, board, started_utc, ended_utc, status, reason, retest_of, "
                           "golden_hash, image_hash";

// The shared server's lock around its schema: any number that no other program of the
// database's locks with.
constexpr qint64 kSchemaLockKey = 0x44415A4952415641; // "DAZIRAVA"

// Columns added since the first schema, for records made before them.
const char* const kAddedRunColumns[] = {"golden_hash", "image_hash"};

// Expects a query positioned on a row that selected kRunColumns in order.
StationRun runFrom(const QSqlQuery& q) {
    StationRun r;
    r.id = q.value(0).toString();
    r.station = q.value(1).toString();
    r.operatorName = q.value(2).toString();
    r.recipeName = q.value(3).toString();
    r.recipeHash = q.value(4).toString();
    r.toolVersion = q.value(5).toString();
    r.link = q.value(6).toString();
    r.scannedLabel = q.value(7).toString();
    r.serialNumber = q.value(8).toString();
    r.firmwareVersion = q.value(9).toUInt();
    r.boardCode = q.value(10).toString();
    r.started = fromStamp(q.value(11));
    r.ended = fromStamp(q.value(12));
    r.status = q.value(13).toString();
    r.reason = q.value(14).toString();
    r.retestOf = q.value(15).toString();
    r.goldenHash = q.value(16).toString();
    r.imageHash = q.value(17).toString();
    return r;
}

// A null QVariant of type Double binds as SQL NULL while keeping the column's type.
QVariant orNull(const std::optional<double>& v) {
    return v ? QVariant(*v) : QVariant(QVariant::Double);
}

// Binds values in order and runs the query; false leaves the reason in the query.
bool prepared(QSqlQuery& q, const QString& sql, const QVariantList& values) {
    // PostgreSQL prepares no schema statements; they take no values anyway.
    if (values.isEmpty())
        return q.exec(sql);
    // Values are bound positionally, so their order must match the order of the ? marks in sql.
    if (!q.prepare(sql))
        return false;
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

} // namespace

// A fresh UUID names the connection, so several stores, such as a local one and a remote one, can
// be open at once without sharing a connection.
StationStore::StationStore() : m_connection(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

StationStore::~StationStore() {
    {
        // The handle lives in its own block, so that it is gone before removeDatabase runs. Qt
        // warns about and keeps a connection that is still referenced.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase StationStore::database() const {
    return QSqlDatabase::database(m_connection, false);
}

bool StationStore::isOpen() const {
    return database().isOpen();
}

QString StationStore::lastError() const {
    return m_error;
}

bool StationStore::open(const QString& driver, QString* error) {
    QSqlDatabase db = database();
    if (!db.open()) {
        m_error = db.lastError().text();
        *error = m_error;
        return false;
    }
    if (driver == QLatin1String("QSQLITE")) {
        // Every committed report reaches the disk; readers never block the writer.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        exec("PRAGMA busy_timeout=5000");
    } else {
        // The server's notices (a table that exists already) would go to standard error.
        exec("SET client_min_messages TO WARNING");
    }
    if (!createSchema(driver == QLatin1String("QPSQL"))) {
        *error = m_error;
        return false;
    }
    return true;
}

void StationStore::setBusyTimeout(int ms) {
    exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(ms));
}

// Opening an SQLite path creates the file when it does not exist yet.
bool StationStore::openLocal(const QString& path, QString* error) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_connection);
    db.setDatabaseName(path);
    return open("QSQLITE", error);
}

bool StationStore::openRemote(const QString& url, QString* error) {
    const QUrl u(url);
    if (!u.isValid() || (u.scheme() != "postgresql" && u.scheme() != "postgres") || u.path().size() < 2) {
        *error = QStringLiteral("not a postgresql://host[:port]/database address");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", m_connection);
    // A host query item, e.g. ?host=/run/postgresql, takes priority over the URL's host, in the
    // libpq manner, for a socket directory.
    const QString socketDir = QUrlQuery(u).queryItemValue("host");
    db.setHostName(socketDir.isEmpty() ? u.host() : socketDir);
    // QUrl reports -1 when no port is given, and the driver's default then applies.
    if (u.port() > 0)
        db.setPort(u.port());
    db.setDatabaseName(u.path().mid(1));
    if (!u.userName().isEmpty())
        db.setUserName(u.userName());
    if (!u.password().isEmpty())
        db.setPassword(u.password());
    // The connection attempt gives up after 3 s. Keepalives start after 10 s idle and drop a dead
    // peer after 3 probes 5 s apart.
    db.setConnectOptions("connect_timeout=3;keepalives=1;keepalives_idle=10;keepalives_interval=5;"
                         "keepalives_count=3");
    if (!open("QPSQL", error))
        return false;
    // This is set after open, so schema creation does not run under the 30 s limit.
    exec("SET statement_timeout = 30000");
    return true;
}

// Each call uses a new query. m_error changes only on failure, so after a success it may still
// hold an older text.
bool StationStore::exec(const QString& sql, const QVariantList& values) {
    QSqlQuery q(database());
    if (prepared(q, sql, values))
        return true;
    m_error = q.lastError().text();
    return false;
}

// work must set m_error itself when it fails, because only the transaction and commit errors are
// recorded here.
bool StationStore::inTransaction(QSqlDatabase db, const std::function<bool()>& work) {
    if (!db.transaction()) {
        m_error = db.lastError().text();
        return false;
    }
    if (!work()) {
        db.rollback();
        return false;
    }
    // A failed commit is rolled back, so that the connection does not stay inside an open
    // transaction.
    if (!db.commit()) {
        m_error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

// shared is true only for PostgreSQL.
bool StationStore::createSchema(bool shared) {
    QSqlDatabase db = database();
    const auto create = [this, &db] {
        for (const char* statement : kSchema) {
            if (!exec(QString::fromLatin1(statement)))
                return false;
        }
        // The columns are read from the live table, so a table made by the first schema gets the
        // columns added later. A fresh table already has them and is left alone.
        const QSqlRecord columns = db.record(QStringLiteral("runs"));
        for (const char* column : kAddedRunColumns) {
            if (!columns.contains(QLatin1String(column)) &&
                !exec(QStringLiteral("ALTER TABLE runs ADD COLUMN %1 TEXT").arg(QLatin1String(column))))
                return false;
        }
        return true;
    };
    if (!shared)
        return create();
    // Stations that open a shared server at once would race through the schema: PostgreSQL's
    // IF NOT EXISTS does not stop two sessions creating one table ("already exists"). One lock,
    // held until the schema's transaction ends, puts them one after the other.
    return inTransaction(db, [this, &create] {
        // The lock belongs to the transaction, so the commit or rollback in inTransaction releases
        // it and no unlock call is needed.
        return exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLockKey)) && create();
    });
}

int StationStore::closeInterrupted() {
    QSqlQuery q(database());
    // A cut-off run ended when it last said something; one that said nothing, when it began.
    if (!prepared(q,
                  "UPDATE runs SET status = 'interrupted', reason = 'INTERRUPTED', ended_utc = COALESCE("
                  "(SELECT t.utc FROM transcript t WHERE t.run_id = runs.id ORDER BY t.seq DESC LIMIT 1), "
                  "started_utc) WHERE status = 'running'",
                  {}))
        return 0;
    // 0 is returned both when no run was open and when the update failed.
    return q.numRowsAffected();
}

// The new run gets a fresh UUID and status 'running'. Until a verdict or closeRun changes that,
// reports and syncing leave it out. Its start time is the given one or else the current UTC time.
QString StationStore::beginRun(const StationRun& r) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const bool ok = exec(
        QStringLiteral("INSERT INTO runs (id, station, operator, recipe_name, recipe_hash, golden_hash, "
                       "image_hash, tool_version, link, scanned, started_utc, status) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'running')"),
        {id, r.station, r.operatorName, r.recipeName, r.recipeHash, r.goldenHash, r.imageHash, r.toolVersion,
         r.link, r.scannedLabel, stamp(r.started.isValid() ? r.started : QDateTime::currentDateTimeUtc())});
    // An empty id tells the caller that the insert failed. The reason is in m_error.
    return ok ? id : QString();
}

bool StationStore::record(const QString& runId, const StationEvent& event, const QByteArray& line) {
    return recordAll({{runId, event, line}});
}

// Writes are all or nothing: one failing report rolls back every line and update of the batch.
bool StationStore::recordAll(const QVector<Report>& reports) {
    return inTransaction(database(), [this, &reports] {
        for (const auto& report : reports) {
            if (!write(report.runId, report.event, report.line))
                return false;
        }
        return true;
    });
}

bool StationStore::write(const QString& runId, const StationEvent& e, const QByteArray& line) {
    const QString utc = stamp(e.utc);
    bool ok = exec("INSERT INTO transcript (run_id, seq, mono, utc, line) VALUES (?, "
                   "(SELECT COALESCE(MAX(seq), 0) + 1 FROM transcript WHERE run_id = ?), ?, ?, ?)",
                   {runId, runId, e.monotonicMs, utc, QString::fromUtf8(line)});
    switch (e.kind) {
    case StationEvent::Kind::Identity:
        // The run is linked to the latest other run with the same serial, whatever its status.
        // That earlier run's existence is what marks this one as a retest. An existing unit keeps
        // its first_run and takes this run as its last_run.
        ok = ok &&
             exec("UPDATE runs SET serial = ?, firmware = ?, board = ?, retest_of = (SELECT id FROM runs "
                  "WHERE serial = ? AND id <> ? ORDER BY started_utc DESC LIMIT 1) WHERE id = ?",
                  {e.serialNumber, qint64(e.firmwareVersion), e.boardCode, e.serialNumber, runId, runId}) &&
             exec("INSERT INTO units (serial, board, first_run, last_run) VALUES (?, ?, ?, ?) "
                  "ON CONFLICT (serial) DO UPDATE SET last_run = excluded.last_run, board = excluded.board",
                  {e.serialNumber, e.boardCode, runId, runId});
        break;
    case StationEvent::Kind::Step:
        // A repeated RUN for a step that is already present keeps the first start time.
        if (e.result == QLatin1String("RUN")) {
            ok = ok && exec("INSERT INTO steps (run_id, step, result, started_utc, started_mono) "
                            "VALUES (?, ?, 'RUN', ?, ?) ON CONFLICT (run_id, step) DO NOTHING",
                            {runId, e.step, utc, e.monotonicMs});
        } else {
            // An ending result keeps the start that RUN recorded and updates only the result and
            // end fields. Without an earlier RUN, the start and end are both this event.
            ok = ok &&
                 exec("INSERT INTO steps (run_id, step, result, reason, detail, started_utc, started_mono, "
                      "ended_utc, ended_mono) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (run_id, step) "
                      "DO UPDATE SET result = excluded.result, reason = excluded.reason, "
                      "detail = excluded.detail, ended_utc = excluded.ended_utc, ended_mono = "
                      "excluded.ended_mono",
                      {runId, e.step, e.result, e.reason, e.text, utc, e.monotonicMs, utc, e.monotonicMs});
        }
        break;
    case StationEvent::Kind::Measurement: {
        const StationMeasurement& m = e.measurement;
        // A non-finite value, such as NaN, is stored as NULL, and measurementsSince reads it back
        // as NaN. A second measurement with the same name in one run is ignored.
        ok = ok &&
             exec("INSERT INTO measurements (run_id, name, value, low, high, unit, reason, passed) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (run_id, name) DO NOTHING",
                  {runId, m.name,
                   orNull(std::isfinite(m.value) ? std::optional<double>(m.value) : std::nullopt),
                   orNull(m.limit.low), orNull(m.limit.high), m.unit, m.reason, e.measurementPassed ? 1 : 0});
        break;
    }
    case StationEvent::Kind::Verdict:
        // A verdict sets the status whatever it was, so it can also overwrite a run that closeRun
        // has already closed.
        ok = ok && exec("UPDATE runs SET status = ?, reason = ?, ended_utc = ? WHERE id = ?",
                        {e.result, e.reason, utc, runId});
        break;
    case StationEvent::Kind::Note:
        break;
    }
    return ok;
}

bool StationStore::closeRun(const QString& runId, const QString& status, const QString& reason,
                            const QString& note) {
    const StationEvent e = StationEvent::note(note);
    // The note line is always appended. The status changes only while the run is still running, so
    // a run that already has a verdict keeps it, and the call still returns true.
    return inTransaction(database(), [&] {
        return exec("INSERT INTO transcript (run_id, seq, mono, utc, line) VALUES (?, "
                    "(SELECT COALESCE(MAX(seq), 0) + 1 FROM transcript WHERE run_id = ?), ?, ?, ?)",
                    {runId, runId, e.monotonicMs, stamp(e.utc), QString::fromUtf8(e.toLine())}) &&
               exec("UPDATE runs SET status = ?, reason = ?, ended_utc = ? WHERE id = ? AND status = "
                    "'running'",
                    {status, reason, stamp(e.utc), runId});
    });
}

// An unknown id gives a default StationRun with an empty id.
StationRun StationStore::run(const QString& runId) {
    QSqlQuery q(database());
    if (prepared(q, QStringLiteral("SELECT %1 FROM runs WHERE id = ?").arg(kRunColumns), {runId}) && q.next())
        return runFrom(q);
    return {};
}

// A unit's runs come back oldest first, including any that are still running.
QVector<StationRun> StationStore::history(const QString& serialNumber) {
    QVector<StationRun> out;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (prepared(q,
                 QStringLiteral("SELECT %1 FROM runs WHERE serial = ? ORDER BY started_utc").arg(kRunColumns),
                 {serialNumber})) {
        while (q.next())
            out.append(runFrom(q));
    }
    return out;
}

// Runs that are still open are left out, so every run returned has a final status.
QVector<StationRun> StationStore::runsSince(const QDateTime& since) {
    QVector<StationRun> out;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (prepared(q,
                 QStringLiteral("SELECT %1 FROM runs WHERE status <> 'running' AND started_utc >= ? ORDER BY "
                                "started_utc")
                     .arg(kRunColumns),
                 {sinceStamp(since)})) {
        while (q.next())
            out.append(runFrom(q));
    }
    return out;
}

// The join applies the same filter as runsSince, so only measurements of finished runs in the
// window are returned. The passed column is not read.
QVector<StationMeasurementRow> StationStore::measurementsSince(const QDateTime& since) {
    QVector<StationMeasurementRow> out;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (prepared(q,
                 "SELECT m.run_id, m.name, m.value, m.low, m.high, m.unit, m.reason FROM measurements m "
                 "JOIN runs r ON r.id = m.run_id WHERE r.status <> 'running' AND r.started_utc >= ? "
                 "ORDER BY r.started_utc, m.name",
                 {sinceStamp(since)})) {
        while (q.next()) {
            StationMeasurementRow row;
            row.runId = q.value(0).toString();
            row.measurement.name = q.value(1).toString();
            // A NULL value, stored for a non-finite reading, becomes NaN again.
            row.measurement.value =
                q.value(2).isNull() ? std::numeric_limits<double>::quiet_NaN() : q.value(2).toDouble();
            if (!q.value(3).isNull())
                row.measurement.limit.low = q.value(3).toDouble();
            if (!q.value(4).isNull())
                row.measurement.limit.high = q.value(4).toDouble();
            row.measurement.unit = q.value(5).toString();
            row.measurement.reason = q.value(6).toString();
            out.append(row);
        }
    }
    return out;
}

QVector<QStringList> StationStore::steps(const QString& runId) {
    QVector<QStringList> out;
    QSqlQuery q(database());
    // Steps are ordered by the monotonic clock of their start, with each list holding step, result
    // and reason.
    if (prepared(q, "SELECT step, result, reason FROM steps WHERE run_id = ? ORDER BY started_mono",
                 {runId})) {
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    }
    return out;
}

QStringList StationStore::transcript(const QString& runId) {
    QStringList out;
    QSqlQuery q(database());
    if (prepared(q, "SELECT line FROM transcript WHERE run_id = ? ORDER BY seq", {runId})) {
        while (q.next())
            out.append(q.value(0).toString());
    }
    return out;
}

// Only finished runs qualify, oldest first. An open run is pushed after it closes.
QStringList StationStore::unsyncedRuns() {
    QStringList out;
    QSqlQuery q(database());
    if (prepared(q, "SELECT id FROM runs WHERE synced = 0 AND status <> 'running' ORDER BY started_utc",
                 {})) {
        while (q.next())
            out.append(q.value(0).toString());
    }
    return out;
}

// Nothing is written locally until the remote transaction commits. If marking the run synced then
// fails, the next push finds the run on the remote, skips its rows, and marks it.
bool StationStore::pushRun(const QString& runId, StationStore& remote) {
    QSqlDatabase target = remote.database();
    // Rows are copied column for column; the run's own row decides whether the rest follows.
    auto copy = [&](const QString& table, const QString& columns, const QString& where,
                    const QString& conflict, bool* inserted) {
        QSqlQuery from(database());
        from.setForwardOnly(true);
        if (!prepared(from, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns, table, where),
                      {runId})) {
            m_error = from.lastError().text();
            return false;
        }
        // The number of values equals the number of commas plus one, e.g. 8 columns give 7 commas
        // and "?, ?, ?, ?, ?, ?, ?, ?".
        const int n = columns.count(',') + 1;
        const QString marks = QStringLiteral("?, ").repeated(n - 1) + QStringLiteral("?");
        QSqlQuery to(target);
        if (!to.prepare(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4").arg(table, columns, marks, conflict))) {
            m_error = to.lastError().text();
            return false;
        }
        while (from.next()) {
            for (int i = 0; i < n; ++i)
                to.addBindValue(from.value(i));
            if (!to.exec()) {
                m_error = to.lastError().text();
                return false;
            }
            // This reflects the last row copied. For runs, the id filter yields at most one row.
            if (inserted)
                *inserted = to.numRowsAffected() == 1;
        }
        return true;
    };
    const bool copied = inTransaction(target, [&copy] {
        bool inserted = false;
        if (!copy("runs", kRunColumns, "id = ?", " ON CONFLICT DO NOTHING", &inserted))
            return false;
        // When the run already exists remotely, or no local row matched, nothing more is copied
        // and the run still counts as pushed. This guard matters because steps, measurements and
        // transcript have no conflict clause, and a second copy of their rows would fail on the
        // primary keys.
        return !inserted ||
               (copy("steps",
                     "run_id, step, result, reason, detail, started_utc, started_mono, ended_utc, ended_mono",
                     "run_id = ?", {}, nullptr) &&
                copy("measurements", "run_id, name, value, low, high, unit, reason, passed", "run_id = ?", {},
                     nullptr) &&
                copy("transcript", "run_id, seq, mono, utc, line", "run_id = ?", {}, nullptr) &&
                // The unit as the shared database knows it: its first run kept, its last one this.
                copy("units", "serial, board, first_run, last_run",
                     "serial = (SELECT serial FROM runs WHERE id = ?)",
                     " ON CONFLICT (serial) DO UPDATE SET last_run = excluded.last_run, board = "
                     "excluded.board",
                     nullptr));
    });
    // The flag is set only after the remote commit succeeded.
    return copied && exec("UPDATE runs SET synced = 1 WHERE id = ?", {runId});
}

bool StationStore::pushPending(const QString& url, int* copied, QString* error) {
    *copied = 0;
    const QStringList queued = unsyncedRuns();
    // With nothing queued, no connection to the server is attempted.
    if (queued.isEmpty())
        return true;
    StationStore remote;
    // The remote store is a local object, so its connection is closed and removed when the call
    // returns.
    if (!remote.openRemote(url, error))
        return false;
    // The loop stops at the first failing run. The runs pushed before it stay synced and are
    // counted in copied.
    for (const QString& id : queued) {
        if (!pushRun(id, remote)) {
            *error = m_error;
            return false;
        }
        ++*copied;
    }
    return true;
}
