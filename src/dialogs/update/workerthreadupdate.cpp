#include "workerthreadupdate.h"

#include "core/appversion.h"
#include "core/commonfunctions.h"
#include "core/log.h"
#include "core/settingmanager.h"
#include "core/updatesignature.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Which server a version request went to, kept on the reply (as text: never the address).
constexpr char kServerProperty[] = "updateServer";
// Which offered file a download fetches.
constexpr char kFileIndexProperty[] = "updateFileIndex";

} // namespace

WorkerThreadUpdate::WorkerThreadUpdate(QObject* parent) : QObject(parent) {
    const SettingManager& settings = SettingManager::instance();
    m_servers = UpdateServer::parseList(settings.updateServers());
    m_account = UpdateAccount{settings.updateUser(), settings.updatePassword()};
    m_keyConfigured = !settings.updatePublicKey().isEmpty();
    m_publicKey = UpdateSignature::publicKeyFromBase64(settings.updatePublicKey());
}

QString WorkerThreadUpdate::noServerText() {
    return tr("未设置更新服务器：请在 config/config.ini 的 [update] 组中设置 servers"
              "（服务器地址，多个用逗号分隔）");
}

UpdateServer WorkerThreadUpdate::downloadServer() const {
    return m_answeringServer.isValid() ? m_answeringServer : m_servers.value(0);
}

void WorkerThreadUpdate::slot_check_upgrade() {
    if (m_servers.isEmpty()) {
        LOG_INFO() << "no update server configured (update/servers): no update check";
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    // Every server at once; the first request goes to the server that answered before, if any.
    for (int i = 0; i < m_servers.size(); ++i) {
        const UpdateServer server = i == 0 && m_answeringServer.isValid() ? m_answeringServer : m_servers[i];
        QNetworkReply* reply = m_network->get(QNetworkRequest(server.versionFileAddress(m_account)));
        reply->setProperty(kServerProperty, server.text());
        connect(reply, &QNetworkReply::finished, this, &WorkerThreadUpdate::slot_check_upgrade_reply);
    }
}

void WorkerThreadUpdate::slot_check_upgrade_reply() {
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return; // a server that cannot be reached is not worth a message
    const UpdateServer server = UpdateServer::parse(reply->property(kServerProperty).toString());
    const QByteArray body = reply->readAll();
    const UpdateOffer offer = UpdateOffer::fromJson(body);
    if (!offer.isNewerThan(QString::fromLatin1(kAppVersion)))
        return;
    if (!m_keyConfigured) {
        takeOffer(server, offer);
        return;
    }
    QNetworkReply* signature = m_network->get(QNetworkRequest(server.signatureFileAddress(m_account)));
    connect(signature, &QNetworkReply::finished, this,
            [this, signature, server, body, offer] { checkSignature(signature, server, body, offer); });
}

void WorkerThreadUpdate::checkSignature(QNetworkReply* reply, const UpdateServer& server,
                                        const QByteArray& body, UpdateOffer offer) {
    reply->deleteLater();
    const QByteArray signatureFile =
        reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    if (!UpdateOffer::signatureValid(body, signatureFile, m_publicKey)) {
        LOG_WARN() << "update offer refused, its signature is missing or wrong:" << server.text();
        Q_EMIT SignalUpdateFailed(tr("签名无效"));
        return;
    }
    offer.authenticated = true;
    takeOffer(server, offer);
}

void WorkerThreadUpdate::takeOffer(const UpdateServer& server, const UpdateOffer& offer) {
    // Running downloads (cancelled ones too) are numbered by the offer they came from.
    if (!m_replies.isEmpty())
        return;
    m_answeringServer = server;
    m_offer = offer;
    Q_EMIT SignalShowWin(offer.numberedChanges());
}

void WorkerThreadUpdate::slot_start_upgrade() {
    if (m_downloading || !m_replies.isEmpty())
        return;
    if (m_servers.isEmpty()) {
        Q_EMIT SignalUpdateFailed(noServerText());
        return;
    }
    if (m_offer.files.isEmpty()) {
        // The offer may still be on its way: one more check, answered within half a second.
        slot_check_upgrade();
        CommonFunctions::delayMs(500);
        if (m_offer.files.isEmpty()) {
            Q_EMIT SignalChangeProgress(-1);
            return;
        }
    }
    for (const QString& path : m_offer.files) {
        if (downloadFileName(path).isEmpty()) {
            LOG_WARN() << "refused download name:" << path;
            Q_EMIT SignalUpdateFailed(tr("校验失败"));
            return;
        }
    }
    {
        QMutexLocker lock(&m_mutex);
        m_received.clear();
        m_currentSize = 0;
    }
    m_fault = DownloadFault::None;
    m_lastFile.clear();
    const UpdateServer server = downloadServer();
    for (int i = 0; i < m_offer.files.size(); ++i) {
        LOG_DEBUG() << m_offer.files[i];
        m_downloading = true;
        QNetworkReply* reply = m_network->get(QNetworkRequest(server.address(m_offer.files[i], m_account)));
        reply->setProperty(kFileIndexProperty, i);
        connect(reply, &QNetworkReply::finished, this, &WorkerThreadUpdate::slot_download_upgrade_reply);
        connect(reply, &QNetworkReply::downloadProgress, this,
                [this, reply](qint64 received, qint64) { updateProgress(reply, received); });
        m_replies << reply;
    }
}

void WorkerThreadUpdate::updateProgress(QNetworkReply* reply, qint64 received) {
    QMutexLocker lock(&m_mutex);
    m_currentSize += received - m_received.value(reply, 0);
    m_received[reply] = received;
    if (m_offer.totalSize > 0)
        Q_EMIT SignalChangeProgress(int(m_currentSize * 100.0 / m_offer.totalSize));
}

void WorkerThreadUpdate::slot_download_upgrade_reply() {
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply || !m_replies.removeOne(reply))
        return;
    reply->deleteLater();
    if (reply->error() == QNetworkReply::NoError) {
        const QByteArray body = reply->readAll();
        updateProgress(reply, body.size());
        const int index = reply->property(kFileIndexProperty).toInt();
        const QString name = downloadFileName(m_offer.files.value(index));
        if (!m_offer.digestMatches(index, body)) {
            LOG_WARN() << "digest mismatch, not written:" << name;
            m_fault = DownloadFault::CheckFailed;
        } else if (!writeDownload(name, body) && m_fault == DownloadFault::None) {
            m_fault = DownloadFault::Incomplete;
        }
    } else if (m_fault == DownloadFault::None) {
        m_fault = DownloadFault::Incomplete;
    }
    {
        QMutexLocker lock(&m_mutex);
        LOG_DEBUG() << "m_current_updata_size" << m_currentSize << "m_total_size" << m_offer.totalSize;
    }
    if (m_replies.isEmpty())
        finishDownloads();
}

bool WorkerThreadUpdate::writeDownload(const QString& name, const QByteArray& body) {
    const QString setupDir = QDir::currentPath() + "/setup";
    if (!QDir(setupDir).exists()) {
        if (!QDir().mkpath(setupDir)) {
            LOG_DEBUG() << "setup dir create error";
            return false;
        }
        LOG_DEBUG() << "setup dir create success";
    }
    QFile file(setupDir + "/" + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(body) != body.size())
        return false;
    m_lastFile = file.fileName();
    return true;
}

void WorkerThreadUpdate::finishDownloads() {
    if (!m_downloading)
        return;            // cancelled: the files are written, nothing starts
    m_downloading = false; // a failed download may be tried again
    qint64 received = 0;
    {
        QMutexLocker lock(&m_mutex);
        received = m_currentSize;
    }
    if (m_fault == DownloadFault::CheckFailed) {
        Q_EMIT SignalUpdateFailed(tr("校验失败"));
        return;
    }
    if (m_fault == DownloadFault::Incomplete || received != m_offer.totalSize) {
        Q_EMIT SignalUpdateFailed(tr("下载不完整"));
        return;
    }
    Q_EMIT SignalDownloaded(m_lastFile, m_offer.authenticated);
}

void WorkerThreadUpdate::slot_cancel_update() {
    m_downloading = false;
}
