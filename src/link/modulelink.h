#pragma once

// One link to one module: its configuration (a serial port and baud rate, or a CAN channel), its
// worker and the worker's thread, its state, the watch for a serial device that leaves the
// system, the baud-rate search and its recordings. The connection panels and the command line
// are shells over it; the hubs decide which open link serves the pages.

#include "linkcontext.h"
#include "recordingfiles.h"

#include "core/payloadrecords.h"

#include <QObject>
#include <functional>
#include <memory>

class LinkWorkerThread;
class QTimer;
class LinkWorker;

class ModuleLink : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Opening, Open, Lost };

    explicit ModuleLink(QObject* parent = nullptr);
    // Ends the worker's thread; call close() first for an orderly end.
    ~ModuleLink() override;

    LinkConfig config() const { return m_context->config(); }
    void setConfig(const LinkConfig& config) { m_context->setConfig(config); }
    const std::shared_ptr<LinkContext>& context() const { return m_context; }
    State state() const { return m_state; }
    bool isCan() const { return config().can; }
    // Null until the first open, and again once stopped.
    LinkWorker* worker() const;

    // Opens the port or channel of the configuration; the worker and its thread are made at the
    // first open. stateReported tells how it went.
    void open();
    // Closes the port or channel in the worker's thread.
    void close();
    // Closes, waiting up to timeoutMs for the worker to have done it; false when it did not.
    bool closeAndWait(int timeoutMs);
    // Ends the worker's thread within a bounded time; false when it did not end in time.
    bool stop();

    // Tries each rate in turn for stepMs until the module is heard, running the event loop
    // meanwhile; trying is told each rate first. The rate found, or 0 when cancelled.
    quint32 searchBaud(const QList<quint32>& rates, int stepMs, const std::function<void(quint32)>& trying);
    void cancelBaudSearch();
    bool isSearching() const { return m_searching; }

    // The serial device is no longer in the system (an adapter pulled out); never for CAN.
    bool deviceGone() const;

    // A recording on, into a new file at path, or off; runs in the worker's thread.
    void switchRecording(RecordingFiles::Slot slot, bool on, const QString& path = QString());

Q_SIGNALS:
    // What the worker reported of its port or channel (SerialOpened, CanLost, ...).
    void stateReported(SerialState state);
    // The serial device left the system while the link was open.
    void deviceLost();

private:
    void startWorker();
    void onWorkerState(SerialState state);
    void checkDevice();
    // Runs fn in the worker's thread, queued after what it was asked before.
    template <typename Fn> void inWorker(Fn fn);

    std::shared_ptr<LinkContext> m_context = std::make_shared<LinkContext>();
    std::unique_ptr<LinkWorkerThread> m_link;
    State m_state = State::Closed;
    QTimer* m_deviceWatch = nullptr;
    bool m_searching = false;
};
