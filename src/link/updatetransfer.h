#pragma once

// One download of the software update, bounded: it stops as soon as more bytes arrive than the
// offer allows or when nothing arrives for a while, and it writes into a file while hashing (or
// keeps the few bytes of a version or signature file), so a server can neither fill memory or
// disk nor hold the update forever.

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

class UpdateTransfer : public QObject {
    Q_OBJECT
public:
    enum class Result { Running, Done, NetworkError, TooLarge, Stalled, WriteFailed, Cancelled };

    // Starts the request. More than limit bytes end it as TooLarge, stallMs without a byte (from
    // the start on) as Stalled. With filePath the bytes go into that new file, else into body().
    UpdateTransfer(QNetworkAccessManager& network, const QNetworkRequest& request, qint64 limit, int stallMs,
                   const QString& filePath = QString(), QObject* parent = nullptr);
    ~UpdateTransfer() override;

    // Ends a running transfer as Cancelled; finished() follows at once.
    void cancel();

    Result result() const { return m_result; }
    // The network's error text for NetworkError.
    QString errorText() const { return m_errorText; }
    qint64 received() const { return m_received; }
    // The bytes, for a transfer without a file.
    QByteArray body() const { return m_body; }
    // The lower-case hex SHA-256 of every byte received.
    QByteArray sha256Hex() const { return m_hash.result().toHex(); }

Q_SIGNALS:
    void progressed(qint64 received);
    void finished();

private:
    void takeBytes();
    void onReplyFinished();
    // Ends the transfer with result, unless it has ended already.
    void end(Result result);

    // The network access object owns the reply and may go first.
    QPointer<QNetworkReply> m_reply;
    QFile m_file;
    QTimer m_stallTimer;
    qint64 m_limit = 0;
    qint64 m_received = 0;
    QByteArray m_body;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    Result m_result = Result::Running;
    QString m_errorText;
};
