#pragma once

// One link to the module for a command: the same worker, thread and hubs the window uses.

#include "platform/canplugin.h"

#include <QObject>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <memory>

class LinkWorkerThread;
class WorkerThread;

struct LinkOptions {
    bool can = false;
    QString port;
    qint32 baud = 115200;
    quint16 channel = 0x51;
    quint16 bitrateCode = 0x0014;
    quint32 id = 100;
    QString plugin = defaultCanPlugin();
};

// Takes the connection options out of args (--serial PORT --baud N, or --can CHANNEL
// --bitrate CODE --id ID, and --plugin NAME; numbers decimal or 0x-hexadecimal).
// False, with the reason written to err, when they are missing or malformed.
bool takeLinkOptions(QStringList& args, LinkOptions& options, QTextStream& err);

class LinkSession : public QObject {
    Q_OBJECT
public:
    explicit LinkSession(const LinkOptions& options);
    // Closes the link and ends the worker's thread, each within a bounded time.
    ~LinkSession() override;

    // Opens the port or channel; false, with the reason written to err, when it cannot.
    bool open(QTextStream& err);
    // Runs the event loop until done() holds, the time is up or the user interrupts.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs);

    // The serial device is no longer there (an adapter pulled out); never for a CAN link.
    bool deviceGone() const;

    // The link's worker, once open.
    WorkerThread* worker() const;

    // SIGINT or SIGTERM arrived.
    static bool interrupted();

private:
    // Closes the port or channel in the worker's thread before the thread is asked to quit.
    void closeLink();

    LinkOptions m_options;
    std::unique_ptr<LinkWorkerThread> m_link;
    bool m_opened = false;
};
