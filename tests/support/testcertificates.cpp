/*
 * Builds a throwaway certificate authority and certificates by running the openssl command in a
 * temporary directory that lives as long as the object. The constructor makes the authority's
 * P-256 key and self-signed certificate, valid for two days; issue makes a key and request, then
 * has the authority sign it with the given subjectAltName, and selfSigned leaves the authority
 * out. Any failed openssl run keeps its standard error and error text in m_error.
 */
#include "testcertificates.h"

#include <QFile>
#include <QProcess>

namespace {
constexpr char kOpenSsl[] = "openssl";
}

TestCertificates::TestCertificates() {
    m_caCertificate = m_dir.filePath("ca.pem");
    m_caKey = m_dir.filePath("ca.key");
    // Clearing the path on failure makes isValid false.
    if (!run({"req",      "-x509",
              "-new",     "-nodes",
              "-newkey",  "ec",
              "-pkeyopt", "ec_paramgen_curve:prime256v1",
              "-keyout",  m_caKey,
              "-out",     m_caCertificate,
              "-days",    "2",
              "-subj",    "/CN=DAZIrarav test CA",
              "-addext",  "basicConstraints=critical,CA:TRUE",
              "-addext",  "keyUsage=critical,keyCertSign"}))
        m_caCertificate.clear();
}

bool TestCertificates::run(const QStringList& args) {
    QProcess openssl;
    openssl.start(QString::fromLatin1(kOpenSsl), args);
    // An openssl run taking more than 30 seconds counts as failed.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        m_error = QString::fromLocal8Bit(openssl.readAllStandardError()) + openssl.errorString();
        return false;
    }
    return true;
}

TestCertificates::Pair TestCertificates::issue(const QString& name, const QString& subjectAltName) {
    // Files are named after name, so a second call with the same name overwrites the first pair.
    const Pair pair{m_dir.filePath(name + ".pem"), m_dir.filePath(name + ".key")};
    const QString request = m_dir.filePath(name + ".csr");
    const QString extensions = m_dir.filePath(name + ".ext");
    QFile ext(extensions);
    // The extension file carries the subjectAltName line that the signing step reads through
    // -extfile; any failure returns an empty Pair.
    if (!ext.open(QIODevice::WriteOnly) ||
        ext.write("subjectAltName=" + subjectAltName.toLatin1() + "\n") < 0)
        return Pair();
    ext.close();
    if (!run({"req", "-new", "-nodes", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-keyout",
              pair.key, "-out", request, "-subj", "/CN=" + name}) ||
        !run({"x509", "-req", "-in", request, "-CA", m_caCertificate, "-CAkey", m_caKey, "-CAcreateserial",
              "-days", "2", "-extfile", extensions, "-out", pair.certificate}))
        return Pair();
    return pair;
}

TestCertificates::Pair TestCertificates::selfSigned(const QString& name) {
    const Pair pair{m_dir.filePath(name + ".pem"), m_dir.filePath(name + ".key")};
    if (!run({"req", "-x509", "-new", "-nodes", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
              "-keyout", pair.key, "-out", pair.certificate, "-days", "2", "-subj", "/CN=" + name, "-addext",
              "subjectAltName=IP:127.0.0.1"}))
        return Pair();
    return pair;
}
