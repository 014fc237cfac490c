/*
 * Starts a Python HTTPS server script on a free loopback port with the given certificate and key,
 * serving a temporary directory. The constructor reads the script's first output line as the port.
 * Afterwards the script prints one "sent <path> <bytes>" line per finished request on the same
 * standard output, and bytesSent is what reads and parses those lines. Files and their ".stall"
 * markers are written straight into the served directory, and the script checks for a marker at
 * each GET. putFile clears a marker, so a rewritten file is served whole again.
 */
#include "httpsserver.h"
#include "serverannouncement.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr char kPython[] = "/usr/bin/python3";
constexpr int kStartTimeoutMs = 15000;
// Relative to the served root; it is the same path FtpServer uses, so both servers present the
// version file alike.
constexpr char kVersionFilePath[] = "Filter/updata_software/IMU/inner-version.json";

// Prints the listening port, then one line "sent <path> <bytes>" per finished request. A file
// with a "<file>.stall" beside it sends only that many bytes, then holds the connection.
constexpr char kServerScript[] = R"PY(
import os, ssl, sys, threading, time
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

root, certificate, key = sys.argv[1], sys.argv[2], sys.argv[3]
output = threading.Lock()

def say(text):
    with output:
        print(text, flush=True)

class Handler(SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    def log_message(self, *args):
        pass

    def do_GET(self):
        local = os.path.join(root, self.path.lstrip("/"))
        if not os.path.isfile(local):
            self.send_error(404)
            say("sent %s -1" % self.path)
            return
        size = os.path.getsize(local)
        limit = size
        if os.path.exists(local + ".stall"):
            with open(local + ".stall") as stall:
                limit = int(stall.read())
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        sent = 0
        try:
            with open(local, "rb") as file:
                while sent < limit:
                    chunk = file.read(min(65536, limit - sent))
                    if not chunk:
                        break
                    self.wfile.write(chunk)
                    sent += len(chunk)
            self.wfile.flush()
            if limit < size:
                time.sleep(60)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass
        say("sent %s %d" % (self.path, sent))

server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
server.socket = context.wrap_socket(server.socket, server_side=True)

def end_with_parent():
    sys.stdin.read()
    os._exit(0)

threading.Thread(target=end_with_parent, daemon=True).start()
threading.Timer(600, lambda: os._exit(0)).start()
say(server.server_address[1])
server.serve_forever(poll_interval=0.2)
)PY";

} // namespace

HttpsServer::HttpsServer(const TestCertificates::Pair& certificate) {
    // The order root, certificate, key matches the order in which the script unpacks its
    // arguments.
    m_process.start(QString::fromLatin1(kPython), {"-c", QString::fromLatin1(kServerScript), m_root.path(),
                                                   certificate.certificate, certificate.key});
    // A missing or non-numeric line becomes 0 through toInt, which leaves isRunning() false.
    m_port = readServerAnnouncement(m_process, kStartTimeoutMs).toInt();
    if (!isRunning())
        m_startError = QString::fromLocal8Bit(m_process.readAllStandardError());
}

HttpsServer::~HttpsServer() {
    m_process.kill();
    m_process.waitForFinished(5000);
}

QString HttpsServer::address() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

bool HttpsServer::putFile(const QString& path, const QByteArray& bytes) {
    const QString local = m_root.path() + "/" + path;
    QDir().mkpath(QFileInfo(local).absolutePath());
    // Any marker earlier set by stallAfter on this path is dropped, so the new content is sent
    // whole unless stallAfter is called again.
    QFile::remove(local + ".stall");
    QFile file(local);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool HttpsServer::putLargeFile(const QString& path, qint64 size) {
    // The file is created empty first; resize then grows it to size with no data written.
    if (!putFile(path, QByteArray()))
        return false;
    QFile file(m_root.path() + "/" + path);
    return file.resize(size);
}

// Writes the byte count as decimal text into "<path>.stall", which takes effect from the next
// request. For a 5000-byte file with stallAfter 1000, the script announces Content-Length 5000,
// sends 1000 bytes, then holds the connection for 60 s.
bool HttpsServer::stallAfter(const QString& path, qint64 bytes) {
    QFile stall(m_root.path() + "/" + path + ".stall");
    // QByteArray::number always yields at least one digit, so a successful write returns more than
    // 0.
    return stall.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           stall.write(QByteArray::number(bytes)) > 0;
}

bool HttpsServer::putVersionFile(const QByteArray& json, const QByteArray& signatureFile) {
    const QString path = QString::fromLatin1(kVersionFilePath);
    // A null signature removes a stale .sig and fails if it cannot; otherwise the .sig is written
    // before the JSON, as in FtpServer.
    if (signatureFile.isNull()) {
        const QString local = m_root.path() + "/" + path + ".sig";
        if (QFile::exists(local) && !QFile::remove(local))
            return false;
    } else if (!putFile(path + ".sig", signatureFile)) {
        return false;
    }
    return putFile(path, json);
}

qint64 HttpsServer::bytesSent(const QString& path, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // Forgets the earlier result for path. Only a line read from here on counts, including one
    // already buffered but not yet read, while lines for other paths still update their entries.
    m_sent.remove(path);
    do {
        while (m_process.canReadLine()) {
            const QStringList words = QString::fromLatin1(m_process.readLine()).trimmed().split(' ');
            // Only three-word "sent" lines are recorded; a 404 records -1. A path containing a
            // space splits into more words and is ignored.
            if (words.size() == 3 && words[0] == QLatin1String("sent"))
                m_sent[words[1]] = words[2].toLongLong();
        }
        if (m_sent.contains(path))
            return m_sent.value(path);
    } while (m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))) ||
             !deadline.hasExpired());
    return -1;
}
