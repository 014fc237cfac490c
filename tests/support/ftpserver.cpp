/*
 * Starts a Python FTP server script on a free loopback port serving a temporary directory, and
 * reads the line it prints to learn its port and a second port where nothing listens. The process
 * lives as long as this object. The put methods write straight into the served directory, so files
 * placed before a request are what the request gets. A failed start leaves the port at 0, so
 * isRunning() is false and startError() holds the interpreter's error output.
 */
#include "ftpserver.h"
#include "serverannouncement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Debian's interpreter: the one that has python3-pyftpdlib, whatever else is first on PATH.
constexpr char kPython[] = "/usr/bin/python3";
// Bounds the wait for the port line, which covers interpreter start-up and module import.
constexpr int kStartTimeoutMs = 15000;

// Prints the listening port and a refused one, then serves until stdin closes or time runs out.
constexpr char kServerScript[] = R"PY(
import os, socket, sys, threading
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

root, user, password, hold = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]) / 1000
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elr")
handler = FTPHandler
handler.authorizer = authorizer

class HeldDTPHandler(DTPHandler):
    def push_with_producer(self, producer):
        file = getattr(producer, "file", None)
        if file is None or os.fstat(file.fileno()).st_size < 65536:
            DTPHandler.push_with_producer(self, producer)
        else:
            self.ioloop.call_later(hold, DTPHandler.push_with_producer, self, producer)

if hold > 0:
    handler.dtp_handler = HeldDTPHandler
server = FTPServer(("127.0.0.1", 0), handler)
probe = socket.socket()
probe.bind(("127.0.0.1", 0))
dead = probe.getsockname()[1]
probe.close()

def end_with_parent():
    sys.stdin.read()
    os._exit(0)

threading.Thread(target=end_with_parent, daemon=True).start()
threading.Timer(600, lambda: os._exit(0)).start()
print(server.address[1], dead, flush=True)
server.serve_forever(timeout=0.5)
)PY";

} // namespace

FtpServer::FtpServer() : FtpServer(Options()) {}

FtpServer::FtpServer(const Options& options) {
    // The script reads root, user, password and hold from its arguments in this order; holdMs goes
    // as a decimal number of milliseconds that the script divides by 1000 into seconds.
    m_process.start(QString::fromLatin1(kPython),
                    {"-c", QString::fromLatin1(kServerScript), m_root.path(), options.user, options.password,
                     QString::number(options.holdMs)});
    // The announcement must be exactly two words, "<port> <refused port>". For example, "40123
    // 40124" gives m_port 40123 and m_deadPort 40124; any other line leaves both at 0.
    const QStringList ports = readServerAnnouncement(m_process, kStartTimeoutMs).split(' ');
    if (ports.size() == 2) {
        m_port = ports[0].toInt();
        m_deadPort = ports[1].toInt();
    }
    if (!isRunning())
        m_startError = QString::fromLocal8Bit(m_process.readAllStandardError());
}

// kill ends the server at once; the bounded wait reaps it before the members, the served directory
// among them, are destroyed.
FtpServer::~FtpServer() {
    m_process.kill();
    m_process.waitForFinished(5000);
}

QString FtpServer::address() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString FtpServer::deadAddress() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_deadPort);
}

bool FtpServer::putFile(const QString& path, const QByteArray& bytes) {
    const QString local = m_root.path() + "/" + path;
    // The result of mkpath is not checked; if it failed, the open below fails and false is
    // returned.
    QDir().mkpath(QFileInfo(local).absolutePath());
    QFile file(local);
    // A short write also returns false, not only a failed open.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool FtpServer::putLargeFile(const QString& path, qint64 size) {
    // The file is created empty first, with its directories; resize then extends it to size
    // without writing any data.
    if (!putFile(path, QByteArray()))
        return false;
    QFile file(m_root.path() + "/" + path);
    return file.resize(size);
}

bool FtpServer::putVersionFile(const QByteArray& json, const QByteArray& signatureFile) {
    const QString path = QStringLiteral("Filter/updata_software/IMU/inner-version.json");
    // A null signature removes a .sig left by an earlier call, so none is served; an empty but
    // non-null array writes an empty .sig. If the removal fails, false is returned before the JSON
    // is touched.
    if (signatureFile.isNull()) {
        const QString local = m_root.path() + "/" + path + ".sig";
        if (QFile::exists(local) && !QFile::remove(local))
            return false;
    } else if (!putFile(path + ".sig", signatureFile)) {
        return false;
    }
    // The JSON is written last, so a failed signature step leaves the previous version file in
    // place.
    return putFile(path, json);
}
