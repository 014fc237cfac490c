#pragma once

// A real FTP server on 127.0.0.1 for the software update's tests: Debian's pyftpdlib serving a
// temporary directory to one account. It ends with this object, when the test process ends
// (its standard input closes) or after ten minutes, whichever comes first.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class FtpServer {
public:
    struct Options {
        QString user = QStringLiteral("Veltrano-Logger");
        QString password = QStringLiteral("4817305926");
        // How long the download of a file of 64 KiB or more waits before its first byte; smaller
        // files (the version file) and listings come at once.
        int holdMs = 0;
    };

    // Starts the server and waits (bounded) until it listens; check isRunning().
    FtpServer();
    explicit FtpServer(const Options& options);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    bool isRunning() const { return m_port > 0; }
    // Why it did not start (the interpreter's error output).
    QString startError() const { return m_startError; }
    // "127.0.0.1:<port>", as the update settings name a server.
    QString address() const;
    // A loopback address where nothing listens: connections are refused at once.
    QString deadAddress() const;

    // Puts a file at path (from the served root, "/" separated), creating its directories.
    bool putFile(const QString& path, const QByteArray& bytes);
    // A file of size zero bytes that takes no disk space (a sparse file).
    bool putLargeFile(const QString& path, qint64 size);
    // Puts the version file the update asks for, and its signature file beside it; a null
    // signatureFile leaves none there.
    bool putVersionFile(const QByteArray& json, const QByteArray& signatureFile = QByteArray());

private:
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
    int m_deadPort = 0;
    QString m_startError;
};
