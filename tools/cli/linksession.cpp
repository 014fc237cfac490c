#include "linksession.h"
#include "command.h"

#include "core/appstate.h"
#include "core/log.h"
#include "core/threadstop.h"
#include "link/linkworkerthread.h"
#include "link/pcanbasic.h"
#include "link/serialopenfailure.h"
#include "link/serialportmanager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSemaphore>
#include <QSerialPortInfo>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <memory>

namespace {

constexpr int kOpenTimeoutMs = 5000;
std::atomic<bool> g_interrupted{false};

extern "C" void onStopSignal(int) {
    g_interrupted = true;
}

bool parseNumber(const QString& text, quint64 max, quint64* value) {
    bool ok = false;
    const quint64 parsed = text.startsWith("0x", Qt::CaseInsensitive) ? text.mid(2).toULongLong(&ok, 16)
                                                                      : text.toULongLong(&ok, 10);
    if (!ok || parsed > max)
        return false;
    *value = parsed;
    return true;
}

} // namespace

// The options parsed; false with the reason when they are missing or malformed.
static bool parseLinkOptions(QStringList& args, LinkOptions& options, QString* error) {
    bool serial = false;
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        const bool known = option == "--serial" || option == "--baud" || option == "--can" ||
                           option == "--bitrate" || option == "--id" || option == "--plugin";
        if (!known) {
            rest << option;
            continue;
        }
        if (i + 1 >= args.size()) {
            *error = Cli::tr("%1 缺少取值").arg(option);
            return false;
        }
        const QString value = args[++i];
        quint64 number = 0;
        auto needNumber = [&](quint64 max) {
            if (parseNumber(value, max, &number))
                return true;
            *error = Cli::tr("%1：\"%2\" 不是有效的数").arg(option, value);
            return false;
        };
        if (option == "--serial") {
            serial = true;
            options.port = value;
        } else if (option == "--baud") {
            if (!needNumber(0x7FFFFFFF))
                return false;
            options.baud = qint32(number);
        } else if (option == "--can") {
            if (!needNumber(0xFFFF))
                return false;
            options.can = true;
            options.channel = quint16(number);
        } else if (option == "--bitrate") {
            if (!needNumber(0xFFFF))
                return false;
            options.bitrateCode = quint16(number);
        } else if (option == "--id") {
            if (!needNumber(0x1FFFFFFF))
                return false;
            options.id = quint32(number);
        } else {
            options.plugin = value;
        }
    }
    if (serial == options.can) {
        *error = serial ? Cli::tr("只能选一种连接：--serial 或 --can")
                        : Cli::tr("需要连接：--serial PORT [--baud N] 或 --can CHANNEL");
        return false;
    }
    args = rest;
    return true;
}

bool takeLinkOptions(QStringList& args, LinkOptions& options, QTextStream& err) {
    QString reason;
    if (parseLinkOptions(args, options, &reason))
        return true;
    err << reason << '\n';
    return false;
}

LinkSession::LinkSession(const LinkOptions& options) : m_options(options) {
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

LinkSession::~LinkSession() {
    if (m_opened)
        closeLink();
}

void LinkSession::closeLink() {
    WorkerThread* worker = m_link->worker();
    const auto close =
        m_options.can ? &WorkerThread::slot_close_pcan_port : &WorkerThread::slot_close_serial_port;
    // Shared, so a close that ends after the time-out still has its semaphore.
    const auto closed = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        worker,
        [worker, close, closed] {
            (worker->*close)();
            closed->release();
        },
        Qt::QueuedConnection);
    if (!closed->tryAcquire(1, kThreadStopTimeoutMs)) {
        LOG_INFO() << "the link did not close in time";
    }
}

bool LinkSession::deviceGone() const {
    if (m_options.can || QFileInfo::exists(m_options.port))
        return false;
    // Ports that are not files (COM ports) are found by the system's port list.
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    return std::none_of(ports.begin(), ports.end(), [this](const QSerialPortInfo& info) {
        return info.portName() == m_options.port || info.systemLocation() == m_options.port;
    });
}

WorkerThread* LinkSession::worker() const {
    return m_link ? m_link->worker() : nullptr;
}

bool LinkSession::interrupted() {
    return g_interrupted;
}

bool LinkSession::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired() || g_interrupted)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool LinkSession::open(QTextStream& err) {
    m_link = std::make_unique<LinkWorkerThread>();
    WorkerThread* worker = m_link->worker();
    SerialPortManager::instance()->bindWorker(worker);

    // Shared, not a local by reference: a report already queued when the wait ends is delivered
    // later, after this function has returned.
    const auto state = std::make_shared<int>(-1);
    const auto record = [state](SerialState s) { *state = s; };
    if (m_options.can) {
        pcan::setPlugin(m_options.plugin);
        SerialPortManager* hub = SerialPortManager::instance();
        hub->setCanChannel(m_options.channel);
        hub->setCanBaudCode(m_options.bitrateCode);
        hub->setCanTxId(m_options.id);
        connect(worker, &WorkerThread::SignalPCanIsOpen, this, record);
        m_link->start(&WorkerThread::slot_connection_to_pcan);
    } else {
        g_portName.set(m_options.port);
        g_baudRateText.set(QString::number(m_options.baud));
        g_portOpenRequested = true;
        connect(worker, &WorkerThread::SignalSerialIsOpen, this, record);
        m_link->start(&WorkerThread::slot_open_serial_port);
    }

    waitUntil([state] { return *state != -1; }, kOpenTimeoutMs);
    disconnect(worker, nullptr, this, nullptr);
    m_opened = *state == SerialOpened || *state == CanOpened;
    if (!m_opened) {
        if (m_options.can) {
            err << Cli::tr("无法用插件 \"%2\" 打开 CAN 通道 0x%1")
                       .arg(m_options.channel, 0, 16)
                       .arg(m_options.plugin);
            const QString refusal = pcan::openRefusal(m_options.channel, m_options.bitrateCode);
            if (!refusal.isEmpty())
                err << ": " << refusal;
        } else {
            err << Cli::tr("无法打开串口 %1：%2").arg(m_options.port, serialOpenFailureText(m_options.port));
        }
        err << '\n';
    }
    return m_opened;
}
