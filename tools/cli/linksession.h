#pragma once

// One link to the module for a command: a ModuleLink, with the hubs the window uses.

#include "link/linkconfig.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <memory>

class ModuleLink;
class LinkWorker;

// Takes the connection options of one link out of args (--serial PORT --baud N, or --can
// CHANNEL --bitrate CODE --id ID, and --plugin NAME; numbers decimal or 0x-hexadecimal).
// False, with the reason written to err, when they are missing or malformed.
bool takeLinkOptions(QStringList& args, LinkConfig& options, QTextStream& err);
// The same for one link or more: each --serial or --can starts a link, and the settings after
// it are that link's; settings given before the first link are every link's.
bool takeLinkList(QStringList& args, QList<LinkConfig>& links, QTextStream& err);

class LinkSession : public QObject {
    Q_OBJECT
public:
    explicit LinkSession(const LinkConfig& options);
    // Closes the link and ends the worker's thread, each within a bounded time.
    ~LinkSession() override;

    // Opens the port or channel; false, with the reason written to err, when it cannot.
    bool open(QTextStream& err);
    // Runs the event loop until done() holds, the time is up or the user interrupts.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs);

    // The serial device is no longer there (an adapter pulled out); never for a CAN link.
    bool deviceGone() const;

    // The link's worker, once open.
    LinkWorker* worker() const;
    ModuleLink& link() const { return *m_link; }

    // SIGINT or SIGTERM arrived.
    static bool interrupted();

private:
    std::unique_ptr<ModuleLink> m_link;
    bool m_opened = false;
};
