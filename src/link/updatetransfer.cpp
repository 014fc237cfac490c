/*
 * Runs one bounded GET whose bytes go either into a new file or into memory while being hashed.
 * Any byte, header change or completed TLS handshake restarts a single-shot stall timer. Every way
 * out, whether stall, limit, write failure, network error, cancel or a normal finish, goes through
 * end(). end() acts only while the result is still Running, so finished() is emitted at most once
 * and the reply is detached and released there.
 */
#include "updatetransfer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

UpdateTransfer::UpdateTransfer(QNetworkAccessManager& network, const QNetworkRequest& request, qint64 limit,
                               int stallMs, const QString& filePath, QObject* parent)
    : QObject(parent), m_file(filePath), m_limit(limit) {
    m_stallTimer.setSingleShot(true);
    m_stallTimer.setInterval(stallMs);
    connect(&m_stallTimer, &QTimer::timeout, this, [this] { end(Result::Stalled); });
    m_reply = network.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateTransfer::takeBytes);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateTransfer::onReplyFinished);
    // Handshakes and headers show the server is still there, before any byte of the file.
    connect(m_reply, &QNetworkReply::metaDataChanged, &m_stallTimer, qOverload<>(&QTimer::start));
    connect(m_reply, &QNetworkReply::encrypted, &m_stallTimer, qOverload<>(&QTimer::start));
    m_stallTimer.start();
    // NewOnly makes the open fail if the file already exists, so an existing file is never
    // overwritten.
    if (!filePath.isEmpty() && !m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // Ended from the event loop, so the owner has connected to finished() by then.
        QTimer::singleShot(0, this, [this] { end(Result::WriteFailed); });
    }
}

UpdateTransfer::~UpdateTransfer() {
    if (m_reply) {
        // Disconnecting first keeps the abort's own finished signal from reaching onReplyFinished
        // while this object is being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void UpdateTransfer::cancel() {
    end(Result::Cancelled);
}

void UpdateTransfer::takeBytes() {
    if (m_result != Result::Running)
        return;
    m_stallTimer.start();
    // Never more than one byte past the limit is read: that byte already proves the file too big.
    const QByteArray bytes = m_reply->read(qMax<qint64>(0, m_limit - m_received) + 1);
    m_received += bytes.size();
    if (m_received > m_limit) {
        end(Result::TooLarge);
        return;
    }
    // Bytes past the limit never reach the hash or the file, because the check above returns
    // first.
    m_hash.addData(bytes);
    // An empty file name means no file was given, so the bytes go to body().
    if (m_file.fileName().isEmpty()) {
        m_body += bytes;
    } else if (m_file.write(bytes) != bytes.size()) {
        end(Result::WriteFailed);
        return;
    }
    Q_EMIT progressed(m_received);
}

void UpdateTransfer::onReplyFinished() {
    if (m_result != Result::Running)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        m_errorText = m_reply->errorString();
        end(Result::NetworkError);
        return;
    }
    // Takes any bytes still buffered in the reply, which may itself end the transfer, before a
    // successful finish is declared.
    takeBytes();
    if (m_result == Result::Running)
        end(m_file.isOpen() && !m_file.flush() ? Result::WriteFailed : Result::Done);
}

void UpdateTransfer::end(Result result) {
    if (m_result != Result::Running)
        return;
    m_result = result;
    m_stallTimer.stop();
    m_file.close();
    if (m_reply) {
        m_reply->disconnect(this);
        // The reply may already have finished when end() is reached from onReplyFinished; only a
        // reply still running is aborted.
        if (m_reply->isRunning())
            m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    Q_EMIT finished();
}
