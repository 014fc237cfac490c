#pragma once

// A real HTTPS server on 127.0.0.1 for the software update's tests: Python's http.server behind
// its ssl module, serving a temporary directory with a certificate made for the test run
// (TestCertificates). It ends with this object, when the test process ends (its standard input
// closes) or after ten minutes, whichever comes first.

#include "testcertificates.h"

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class HttpsServer {
public:
    // Starts the server with the certificate and waits (bounded) until it listens.
    explicit HttpsServer(const TestCertificates::Pair& certificate);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    bool isRunning() const { return m_port > 0; }
    QString startError() const { return m_startError; }
    // "https://127.0.0.1:<port>", as the update settings name an HTTPS server.
    QString address() const;

    // Puts a file at path (from the served root, "/" separated), creating its directories.
    bool putFile(const QString& path, const QByteArray& bytes);
    // A file of size zero bytes that takes no disk space (a sparse file).
    bool putLargeFile(const QString& path, qint64 size);
    // The file at path is served with its full length announced, but only its first bytes are
    // sent; then the server holds the connection without a word.
    bool stallAfter(const QString& path, qint64 bytes);
    // The version file and its signature file (a null one: none), as FtpServer puts them.
    bool putVersionFile(const QByteArray& json, const QByteArray& signatureFile = QByteArray());
    // The bytes the server sent for the last finished request of path (waiting up to
    // timeoutMs for it to finish); -1 when none finished.
    qint64 bytesSent(const QString& path, int timeoutMs = 10000);

private:
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
    QString m_startError;
    QHash<QString, qint64> m_sent;
};
