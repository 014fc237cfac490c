/*
 * Parses link options from the command line and wraps a ModuleLink for one command run.
 * takeLinkOptions and takeLinkList share parseLinks, which separates the known link options from
 * the other words. A LinkSession configures its link and installs SIGINT and SIGTERM handlers that
 * set a process-wide flag. It opens the link by waiting for a state report and closes it on
 * destruction. waitUntil checks a condition and spins a short nested event loop between checks, so
 * queued signals keep arriving while it waits.
 */
#include "linksession.h"
#include "command.h"

#include "core/log.h"
#include "core/threadstop.h"
#include "link/canadapter.h"
#include "link/modulelink.h"
#include "link/serialopenfailure.h"
#include "platform/canplugin.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <csignal>

namespace {

constexpr int kOpenTimeoutMs = 5000;
// Only the signal handler sets this flag, and it is never reset, so after one interrupt every
// later wait returns false at once unless its condition already holds.
std::atomic<bool> g_interrupted{false};

extern "C" void onStopSignal(int) {
    g_interrupted = true;
}

// A value with a 0x or 0X prefix is read as hexadecimal, otherwise as decimal: '0x1F' and '31'
// both give 31, and any value above max fails.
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

// The links parsed; false with the reason when they are missing or malformed.
static bool parseLinks(QStringList& args, QList<LinkConfig>& links, QString* error) {
    // shared collects the settings given before the first --serial or --can; each new link starts
    // as a copy of it, with the default CAN plugin already set.
    LinkConfig shared;
    shared.plugin = defaultCanPlugin();
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        const bool known = option == "--serial" || option == "--baud" || option == "--can" ||
                           option == "--bitrate" || option == "--id" || option == "--plugin";
        // Unknown words, both positional arguments and other commands' options, are kept in their
        // order for the caller.
        if (!known) {
            rest << option;
            continue;
        }
        if (i + 1 >= args.size()) {
            *error = Cli::tr("%1 缺少取值").arg(option);
            return false;
        }
        // The next word is always consumed as the value, even if it looks like an option:
        // '--serial --baud' takes '--baud' as the port.
        const QString value = args[++i];
        quint64 number = 0;
        auto needNumber = [&](quint64 max) {
            if (parseNumber(value, max, &number))
                return true;
            *error = Cli::tr("%1：\"%2\" 不是有效的数").arg(option, value);
            return false;
        };
        if (option == "--serial") {
            links.append(shared);
            links.last().can = false;
            links.last().port = value;
            continue;
        }
        if (option == "--can") {
            if (!needNumber(0xFFFF))
                return false;
            links.append(shared);
            links.last().can = true;
            links.last().channel = quint16(number);
            continue;
        }
        // '--baud 9600 --serial A --serial B --baud 57600' gives A 9600, copied from shared, and B
        // 57600.
        LinkConfig& link = links.isEmpty() ? shared : links.last();
        if (option == "--baud") {
            if (!needNumber(0x7FFFFFFF))
                return false;
            link.baud = qint32(number);
        } else if (option == "--bitrate") {
            if (!needNumber(0xFFFF))
                return false;
            link.bitrateCode = quint16(number);
        } else if (option == "--id") {
            if (!needNumber(0x1FFFFFFF))
                return false;
            link.id = quint32(number);
        } else {
            link.plugin = value;
        }
    }
    if (links.isEmpty()) {
        *error = Cli::tr("需要连接：--serial PORT [--baud N] 或 --can CHANNEL");
        return false;
    }
    // args is replaced only on success; every failure path leaves it as it was.
    args = rest;
    return true;
}

bool takeLinkList(QStringList& args, QList<LinkConfig>& links, QTextStream& err) {
    QString reason;
    if (parseLinks(args, links, &reason))
        return true;
    err << reason << '\n';
    return false;
}

bool takeLinkOptions(QStringList& args, LinkConfig& options, QTextStream& err) {
    // Works on a copy, so args changes only when exactly one link was given.
    QStringList rest = args;
    QList<LinkConfig> links;
    if (!takeLinkList(rest, links, err))
        return false;
    if (links.size() > 1) {
        err << Cli::tr("只能选一种连接：--serial 或 --can") << '\n';
        return false;
    }
    // links holds at least one entry here, because parseLinks fails on an empty list.
    options = links.first();
    args = rest;
    return true;
}

LinkSession::LinkSession(const LinkConfig& options) : m_link(std::make_unique<ModuleLink>()) {
    m_link->setConfig(options);
    // The handler only sets the atomic flag; interrupted and waitUntil read it.
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

LinkSession::~LinkSession() {
    // The link is closed only if it opened; a close that runs past kThreadStopTimeoutMs is logged
    // and not treated as an error.
    if (m_opened && !m_link->closeAndWait(kThreadStopTimeoutMs)) {
        LOG_INFO() << "the link did not close in time";
    }
}

bool LinkSession::deviceGone() const {
    return m_link->deviceGone();
}

LinkWorker* LinkSession::worker() const {
    return m_link->worker();
}

bool LinkSession::interrupted() {
    return g_interrupted;
}

bool LinkSession::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // done is checked before the deadline, so a condition that already holds returns true even
    // with a zero timeout or after an interrupt.
    while (!done()) {
        if (deadline.hasExpired() || g_interrupted)
            return false;
        QEventLoop loop;
        // Each pass runs a local loop for 20 ms so that queued signals and timers are delivered.
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool LinkSession::open(QTextStream& err) {
    // Shared, not a local by reference: a report already queued when the wait ends is delivered
    // later, after this function has returned.
    const auto state = std::make_shared<int>(-1);
    const QMetaObject::Connection reported =
        connect(m_link.get(), &ModuleLink::stateReported, this, [state](SerialState s) { *state = s; });
    m_link->open();
    // The wait's result is ignored: on timeout the state stays at -1, and the check below fails.
    waitUntil([state] { return *state != -1; }, kOpenTimeoutMs);
    disconnect(reported);
    // Only SerialOpened or CanOpened counts as open; any other reported state, or no report at
    // all, is a failure.
    m_opened = *state == SerialOpened || *state == CanOpened;
    if (!m_opened) {
        const LinkConfig options = m_link->config();
        if (options.can) {
            // The channel is printed in hexadecimal, so channel 81 appears as 0x51.
            err << Cli::tr("无法用插件 \"%2\" 打开 CAN 通道 0x%1")
                       .arg(options.channel, 0, 16)
                       .arg(options.plugin);
            // When pcan::openRefusal gives a reason, it is appended after a colon.
            const QString refusal = pcan::openRefusal(options.channel, options.bitrateCode);
            if (!refusal.isEmpty())
                err << ": " << refusal;
        } else {
            err << Cli::tr("无法打开串口 %1：%2").arg(options.port, serialOpenFailureText(options.port));
        }
        err << '\n';
    }
    return m_opened;
}
