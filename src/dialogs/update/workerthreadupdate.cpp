#include "workerthreadupdate.h"

#include "core/appversion.h"
#include "core/commonfunctions.h"
#include "core/log.h"
#include "core/settingmanager.h"

#include <QDir>

WorkerThreadUpdate::WorkerThreadUpdate(QObject* parent)
    : QObject(parent), m_settings(UpdateSettings::fromSettings(SettingManager::instance())) {}

WorkerThreadUpdate::~WorkerThreadUpdate() = default;

UpdateClient& WorkerThreadUpdate::client() {
    if (!m_client) {
        m_client = std::make_unique<UpdateClient>(m_settings);
        connect(m_client.get(), &UpdateClient::serverFailed, this,
                [](const UpdateServer& server, const QString& error) {
                    LOG_INFO() << "update server did not answer:" << server.text() << error;
                });
        connect(m_client.get(), &UpdateClient::offerRefused, this,
                [this](const UpdateServer&, const QString& reason, bool claimsNewer) {
                    if (claimsNewer && m_refusal.isEmpty())
                        m_refusal = reason;
                });
        connect(m_client.get(), &UpdateClient::bestOfferChanged, this, &WorkerThreadUpdate::showBestOffer);
        connect(m_client.get(), &UpdateClient::checkFinished, this, &WorkerThreadUpdate::reportRefusal);
        connect(m_client.get(), &UpdateClient::downloadProgress, this, [this](qint64 received, qint64 total) {
            if (total > 0)
                Q_EMIT SignalChangeProgress(int(received * 100.0 / total));
        });
        connect(m_client.get(), &UpdateClient::downloadFinished, this, &WorkerThreadUpdate::downloadFinished);
    }
    return *m_client;
}

void WorkerThreadUpdate::slot_check_upgrade() {
    const QString problem = m_settings.problem();
    if (!problem.isEmpty()) {
        LOG_INFO() << "no update check:" << problem;
        return;
    }
    m_refusal.clear();
    client().check();
}

void WorkerThreadUpdate::showBestOffer() {
    // Running downloads keep the offer they came from.
    const UpdateOffer& best = client().bestOffer();
    if (m_downloading || !best.isNewerThan(QString::fromLatin1(kAppVersion)) ||
        (!m_offer.files.isEmpty() && !UpdateOffer::isNewer(best.version, m_offer.version)))
        return;
    m_offer = best;
    m_offerServer = client().bestServer();
    Q_EMIT SignalShowWin(m_offer.numberedChanges());
}

void WorkerThreadUpdate::reportRefusal() {
    // Told once: the check that "升级" runs again refuses for the same reason.
    if (!m_offer.files.isEmpty() || m_refusal.isEmpty() || m_refusal == m_reportedRefusal)
        return;
    m_reportedRefusal = m_refusal;
    Q_EMIT SignalUpdateFailed(m_refusal);
}

void WorkerThreadUpdate::slot_start_upgrade() {
    if (m_downloading)
        return;
    m_cancelled = false;
    const QString problem = m_settings.problem();
    if (!problem.isEmpty()) {
        Q_EMIT SignalUpdateFailed(problem);
        return;
    }
    if (m_offer.files.isEmpty()) {
        // The offer may still be on its way: one more check, answered within half a second.
        slot_check_upgrade();
        // The wait delivers queued calls: a cancel that arrives meanwhile must not be followed by a
        // download nobody waits for, whose files would stay behind.
        CommonFunctions::delayMs(500);
        if (m_cancelled)
            return;
        if (m_offer.files.isEmpty()) {
            Q_EMIT SignalChangeProgress(-1);
            return;
        }
    }
    QStringList names;
    for (const QString& path : m_offer.files) {
        names << downloadFileName(path);
        if (names.last().isEmpty()) {
            LOG_WARN() << "refused download name:" << path;
            Q_EMIT SignalUpdateFailed(UpdateClient::faultText(UpdateClient::Fault::BadName));
            return;
        }
    }
    // The installer started is the file the offer names, nothing else it brings.
    if (!names.contains(m_offer.exeName)) {
        LOG_WARN() << "the offer names no installer among its files:" << m_offer.exeName;
        Q_EMIT SignalUpdateFailed(tr("更新中没有安装程序：%1").arg(m_offer.exeName));
        return;
    }
    m_downloadDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/DAZIrarav-update-XXXXXX");
    if (!m_downloadDir->isValid()) {
        LOG_WARN() << "no download directory:" << m_downloadDir->errorString();
        Q_EMIT SignalUpdateFailed(tr("下载不完整"));
        return;
    }
    m_downloading = true;
    client().download(m_offerServer, m_offer, m_downloadDir->path());
}

void WorkerThreadUpdate::downloadFinished(UpdateClient::Fault fault) {
    if (!m_downloading)
        return;            // cancelled: nothing is kept, nothing starts
    m_downloading = false; // a failed download may be tried again
    if (fault != UpdateClient::Fault::None) {
        m_downloadDir.reset();
        Q_EMIT SignalUpdateFailed(UpdateClient::faultText(fault));
        return;
    }
    // A checked download stays: the installer runs from it, or waits there for the user.
    m_downloadDir->setAutoRemove(false);
    int installer = 0;
    while (downloadFileName(m_offer.files[installer]) != m_offer.exeName)
        ++installer;
    Q_EMIT SignalDownloaded(m_downloadDir->filePath(m_offer.exeName),
                            QString::fromLatin1(client().downloadedSha256(installer)), m_offer.authenticated);
}

void WorkerThreadUpdate::slot_cancel_update() {
    m_cancelled = true;
    m_downloading = false;
    if (m_client)
        m_client->cancel();
    m_downloadDir.reset();
}
