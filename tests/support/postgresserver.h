#pragma once

// A throw-away PostgreSQL server for the station's shared-database tests: Debian's server in a
// temporary directory, listening on a Unix socket there only. The server refuses to run as
// root, so under root it runs as the "postgres" user the package creates. Stopped with this
// object; stop() and start() in between take it down and bring it back with its data.

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // False when the server's programs are not installed (the test is then skipped).
    static bool available();

    // Creates the cluster on first use and starts the server; false with the reason in error().
    bool start();
    bool stop();
    QString error() const { return m_error; }

    // postgresql://postgres@localhost/postgres?host=<socket directory>
    QString url() const;
    // Every process of the running server (the postmaster and its children): to stall it with
    // SIGSTOP, as a server that hangs.
    QList<qint64> processIds() const;

private:
    bool run(const QString& program, const QStringList& arguments);

    QTemporaryDir m_dir;
    QString m_data;
    bool m_created = false;
    bool m_running = false;
    bool m_asRoot = false;
    QString m_error;
};
