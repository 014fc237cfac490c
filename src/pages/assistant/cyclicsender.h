#pragma once

// The serial assistant's cyclic send: the same bytes to the port hub again and again, with a
// pause between sends, on a thread of the global thread pool until it is switched off. The
// loop never touches a widget: its counts and its end reach the page as signals, queued to
// the page's thread.

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <mutex>

class CyclicSender : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPeriodMs = 1000;
    // Counts reach the page at most this often, so a fast loop does not flood it.
    static constexpr int kCountIntervalMs = 100;

    explicit CyclicSender(QObject* parent = nullptr);
    // Ends a running loop without finishing its wait.
    ~CyclicSender() override;

    // The pause the period field asks for: a whole number of milliseconds 1..65535; empty, 0 or
    // anything else means the default.
    static quint16 periodFromText(const QString& text);

    // Whether the loop goes on: a running loop ends after its current wait once this is off.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    bool isRunning() const { return m_running; }

    // Starts the loop (enabled and not already running).
    void start(const QByteArray& bytes, quint16 periodMs);

Q_SIGNALS:
    // Bytes handed to the port hub since the last report: at the first send, then at most
    // every kCountIntervalMs, and the rest when the loop ends. Emitted from the loop's thread.
    void bytesSent(quint32 count);
    // The loop has ended. Emitted from the loop's thread.
    void finished();

private:
    void run(const QByteArray& bytes, quint16 periodMs);

    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_running{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false; // under m_mutex: the sender is going away
};
