#pragma once

// A certificate authority made with openssl for one test run, and the server certificates it
// issues, for the HTTPS tests of the software update.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A certificate authority made with openssl for one test run, and certificates it issues.
class TestCertificates {
public:
    struct Pair {
        QString certificate;
        QString key;
    };

    TestCertificates();
    bool isValid() const { return m_error.isEmpty() && !m_caCertificate.isEmpty(); }
    QString error() const { return m_error; }
    // The authority's certificate (PEM), for update/caFile or --ca-file.
    QString caCertificate() const { return m_caCertificate; }
    // A server certificate issued by the authority for subjectAltName (e.g. "IP:127.0.0.1").
    Pair issue(const QString& name, const QString& subjectAltName);
    // A certificate for 127.0.0.1 that signs itself: no authority vouches for it.
    Pair selfSigned(const QString& name);

private:
    bool run(const QStringList& args);

    QTemporaryDir m_dir;
    QString m_caCertificate;
    QString m_caKey;
    QString m_error;
};
