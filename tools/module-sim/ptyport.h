#pragma once

// The module's serial side on a pseudo-terminal. The host opens the slave device (its
// path is devicePath()); the simulator serves the master. The simulator keeps a slave
// descriptor of its own so the terminal does not hang up whenever the host closes it.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QSocketNotifier;

class PtyPort : public QObject {
    Q_OBJECT
public:
    explicit PtyPort(QObject* parent = nullptr);
    ~PtyPort() override;

    // Opens a new pseudo-terminal in raw mode. With a baud rate, output leaves at
    // baud / 10 bytes a second as on a real line, and a host that sets the terminal to
    // another rate neither understands the module nor is understood by it. With 0 there
    // is no line rate: output leaves as fast as it is read, whatever rate the host sets.
    bool open(quint32 baud, QString* error);
    void close();
    bool isOpen() const { return m_master >= 0; }
    QString devicePath() const { return m_path; }

    // Replies are always queued. Stream output is dropped whole while the line is backed
    // up, as a module's transmit buffer would overflow; returns false when dropped.
    void writeReply(const QByteArray& bytes);
    bool writeStream(const QByteArray& bytes);

Q_SIGNALS:
    void received(const QByteArray& bytes);

private:
    void readMaster();
    bool hostOnLineRate() const;
    void pump();
    qint64 writeMaster(qint64 count);

    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_pending;
    quint32 m_baud = 0;
    quint32 m_bytesPerSecond = 0; // 0: not paced
    QTimer m_paceTimer;
    QElapsedTimer m_paceClock;
    qint64 m_pacedBytes = 0;
};
