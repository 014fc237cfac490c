/*
 * Finds the newest installed PostgreSQL programs, creates a cluster in a temporary directory on
 * first start, and starts or stops it with pg_ctl. Each program runs as the postgres user when the
 * test process is root. The server listens only on a Unix socket in the temporary directory, which
 * url() names as its host. run() stores a failing program's output in m_error for error().
 */
#include "postgresserver.h"

#include <QDir>
#include <QProcess>

namespace {

QString binDir() {
    const QStringList versions =
        QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Version folders sorted by name are tried from the last; with 15 and 16 installed, 16 is
    // tried first. A folder lacking initdb or pg_ctl is skipped.
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString dir = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(*it);
        if (QFile::exists(dir + "/initdb") && QFile::exists(dir + "/pg_ctl"))
            return dir;
    }
    return {};
}

} // namespace

bool PostgresServer::available() {
    return !binDir().isEmpty();
}

PostgresServer::PostgresServer() {
    QProcess id;
    id.start("id", {"-u"});
    // Counts as root only when id -u prints exactly 0; if id fails or times out, the server is
    // treated as not running as root.
    m_asRoot = id.waitForFinished(5000) && id.readAllStandardOutput().trimmed() == "0";
    m_data = m_dir.filePath("data");
}

PostgresServer::~PostgresServer() {
    if (m_running)
        stop();
}

bool PostgresServer::run(const QString& program, const QStringList& arguments) {
    QProcess process;
    const QString path = binDir() + '/' + program;
    // Under root, runuser runs the program as the postgres user.
    if (m_asRoot)
        process.start("runuser", QStringList{"-u", "postgres", "--", path} + arguments);
    else
        process.start(path, arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // The reason is the program's name followed by its output, kept for error().
        m_error = QStringLiteral("%1: %2%3")
                      .arg(program, QString::fromLocal8Bit(process.readAllStandardOutput()),
                           QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

bool PostgresServer::start() {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary directory");
        return false;
    }
    if (!m_created) {
        // The server's user must own its directory.
        if (m_asRoot && QProcess::execute("chown", {"postgres", m_dir.path()}) != 0) {
            m_error = QStringLiteral("cannot hand %1 to the postgres user").arg(m_dir.path());
            return false;
        }
        // trust lets url() connect without a password; --no-sync skips flushing the new cluster to
        // disk.
        if (!run("initdb", {"-D", m_data, "-A", "trust", "-U", "postgres", "--no-sync"}))
            return false;
        m_created = true;
    }
    // An empty listen_addresses turns TCP off, and -k puts the socket in the temporary directory
    // that url() names.
    const QString options = QStringLiteral("-c listen_addresses='' -k %1 -c fsync=off").arg(m_dir.path());
    // -w with -t 30 waits up to 30 s until the server accepts connections, so a true result means
    // it is ready.
    if (!run("pg_ctl", {"-D", m_data, "-o", options, "-l", m_dir.filePath("log"), "-w", "-t", "30", "start"}))
        return false;
    m_running = true;
    return true;
}

bool PostgresServer::stop() {
    // Cleared first, so the destructor does not try to stop it again even when pg_ctl fails.
    m_running = false;
    return run("pg_ctl", {"-D", m_data, "-m", "fast", "-w", "stop"});
}

QString PostgresServer::url() const {
    return QStringLiteral("postgresql://postgres@localhost/postgres?host=%1").arg(m_dir.path());
}

QList<qint64> PostgresServer::processIds() const {
    // The first line of postmaster.pid is the postmaster's process id; with no file, the list is
    // empty.
    QFile pidFile(m_data + "/postmaster.pid");
    if (!pidFile.open(QIODevice::ReadOnly))
        return {};
    const qint64 postmaster = pidFile.readLine().trimmed().toLongLong();
    QList<qint64> ids{postmaster};
    // Its children, by the parent in each process's status.
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile status("/proc/" + entry + "/status");
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:") && line.mid(5).trimmed().toLongLong() == postmaster)
                ids << entry.toLongLong();
        }
    }
    return ids;
}
