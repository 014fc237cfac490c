/*
 * Checks the configured update servers for an offer and downloads the chosen offer's files.
 * check() starts one version-file transfer per server; when one ends it may fetch a signature
 * file, and judgeOffer then authenticates the offer, applies the policy and keeps the newest offer
 * it accepts. serverDone counts servers down and signals the end of the round. download() starts
 * one transfer per file, sums their progress, and transferDone checks each result, size and
 * digest; finishDownload is the one exit that stops outstanding transfers and signals the outcome.
 */
#include "updateclient.h"

#include "updatetransfer.h"

#include "core/appversion.h"
#include "core/log.h"
#include "core/pacing.h"
#include "core/settingmanager.h"
#include "core/updatesignature.h"

#include <QDateTime>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <utility>

namespace {

// A version file is a few kilobytes, a signature file one line: anything far larger is no such file.
constexpr qint64 kVersionFileLimit = 1024 * 1024;
// Both limits are handed to the transfers as byte caps; a larger body ends the transfer as
// TooLarge.
constexpr qint64 kSignatureFileLimit = 4096;

} // namespace

// The policy's time is taken when the settings are built, so every offer judged with these
// settings is measured against that one moment.
UpdateSettings UpdateSettings::fromSettings(const SettingManager& settings) {
    UpdateSettings update;
    update.servers = UpdateServer::parseList(settings.updateServers());
    update.account = UpdateAccount{settings.updateUser(), settings.updatePassword()};
    update.publicKey = settings.updatePublicKey();
    update.allowUnsigned = settings.updateAllowUnsigned();
    update.caFile = settings.updateCaFile();
    update.policy = UpdatePolicy{QString::fromLatin1(kProductName), settings.updateChannel(),
                                 QDateTime::currentDateTimeUtc()};
    return update;
}

// The key is decoded once here; an empty decoded key means offers go unsigned. Extra CA
// certificates are loaded only when a file is named.
UpdateClient::UpdateClient(const UpdateSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings),
      m_publicKey(UpdateSignature::publicKeyFromBase64(settings.publicKey)),
      m_stallMs(int(Pacing::fromEnvironment().timeout(kStallMs))) {
    if (!settings.caFile.isEmpty())
        m_caCertificates = QSslCertificate::fromPath(settings.caFile, QSsl::Pem);
}

UpdateClient::~UpdateClient() = default;

QString UpdateClient::noServerText() {
    return tr("未设置更新服务器：请在 config/config.ini 的 [update] 组中设置 servers"
              "（服务器地址，多个用逗号分隔）");
}

QString UpdateClient::noKeyText() {
    return tr("未配置更新签名公钥，不安装未签名的更新：请在 config/config.ini 的 [update] 组中设置 publicKey"
              "（发布者的公钥）");
}

// The first problem found is returned; an empty string means the settings are usable, and check()
// does nothing otherwise. An empty key passes only when unsigned updates are allowed.
QString UpdateSettings::problem() const {
    if (servers.isEmpty())
        return UpdateClient::noServerText();
    if (publicKey.isEmpty() && !allowUnsigned)
        return UpdateClient::noKeyText();
    if (!publicKey.isEmpty() && UpdateSignature::publicKeyFromBase64(publicKey).isEmpty())
        return UpdateClient::tr("更新签名公钥无效：publicKey 应为 32 字节公钥的 base64");
    if (!caFile.isEmpty() && QSslCertificate::fromPath(caFile, QSsl::Pem).isEmpty())
        return UpdateClient::tr("证书文件中没有证书：%1").arg(caFile);
    return QString();
}

// None and Cancelled give no text; network, write and incomplete faults share the
// incomplete-download text.
QString UpdateClient::faultText(Fault fault) {
    switch (fault) {
    case Fault::None:
    case Fault::Cancelled:
        return QString();
    case Fault::BadName:
    case Fault::DigestMismatch:
        return tr("校验失败");
    case Fault::TooLarge:
        return tr("下载超出签名的大小");
    case Fault::Stalled:
        return tr("下载停滞，已中止");
    case Fault::NetworkError:
    case Fault::WriteFailed:
    case Fault::Incomplete:
        break;
    }
    return tr("下载不完整");
}

// The extra certificates are added to the system ones only for https and only when some were
// loaded; otherwise the default TLS setup stands.
QNetworkRequest UpdateClient::request(const QUrl& address) const {
    QNetworkRequest request(address);
    if (address.scheme() == QLatin1String("https") && !m_caCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + m_caCertificates);
        request.setSslConfiguration(tls);
    }
    return request;
}

// An empty path keeps the body in memory, as for version and signature files; the client is the
// transfer's parent.
UpdateTransfer* UpdateClient::startTransfer(const QNetworkRequest& request, qint64 limit,
                                            const QString& filePath) {
    return new UpdateTransfer(m_network, request, limit, m_stallMs, filePath, this);
}

// A call during a running round is ignored. The counter starts at the full server count before any
// transfer starts; with no servers problem() is non-empty, so it is never set to zero here.
void UpdateClient::check() {
    if (m_checksRunning > 0 || !m_settings.problem().isEmpty())
        return;
    m_checksRunning = m_settings.servers.size();
    for (int i = 0; i < m_settings.servers.size(); ++i)
        checkServer(i);
}

// Each server reaches serverDone once: here on a failed version file, otherwise through
// judgeOffer. Network errors carry the transfer's own text, a stall its stall text, and any other
// failure the too-large text.
void UpdateClient::checkServer(int index) {
    const UpdateServer server = m_settings.servers[index];
    UpdateTransfer* version =
        startTransfer(request(server.versionFileAddress(m_settings.account)), kVersionFileLimit, QString());
    connect(version, &UpdateTransfer::finished, this, [this, index, server, version] {
        version->deleteLater();
        if (version->result() != UpdateTransfer::Result::Done) {
            Q_EMIT serverFailed(server, version->result() == UpdateTransfer::Result::NetworkError
                                            ? version->errorText()
                                            : faultText(version->result() == UpdateTransfer::Result::Stalled
                                                            ? Fault::Stalled
                                                            : Fault::TooLarge));
            serverDone();
            return;
        }
        const QByteArray body = version->body();
        if (m_publicKey.isEmpty()) {
            judgeOffer(index, body, QByteArray());
            return;
        }
        UpdateTransfer* signature = startTransfer(request(server.signatureFileAddress(m_settings.account)),
                                                  kSignatureFileLimit, QString());
        // A failed signature fetch is still judged, with an empty signature.
        connect(signature, &UpdateTransfer::finished, this, [this, index, body, signature] {
            signature->deleteLater();
            judgeOffer(index, body,
                       signature->result() == UpdateTransfer::Result::Done ? signature->body()
                                                                           : QByteArray());
        });
    });
}

// Whether the offer claims a newer version is worked out before any refusal, so a refused offer
// can still tell the page so. A bad signature takes precedence over the policy's refusal. An
// accepted offer replaces the best only when strictly newer, so among equal versions the
// earlier-judged one stays.
void UpdateClient::judgeOffer(int index, const QByteArray& body, const QByteArray& signatureFile) {
    const UpdateServer server = m_settings.servers[index];
    UpdateOffer offer = UpdateOffer::fromJson(body);
    const bool claimsNewer = offer.isNewerThan(QString::fromLatin1(kAppVersion));
    QString refusal;
    if (!m_publicKey.isEmpty()) {
        offer.authenticated = UpdateOffer::signatureValid(body, signatureFile, m_publicKey);
        if (!offer.authenticated)
            refusal = tr("签名无效");
    }
    if (refusal.isEmpty())
        refusal = offer.refusal(m_settings.policy);
    if (!refusal.isEmpty()) {
        LOG_WARN() << "update offer refused:" << server.text() << refusal;
        Q_EMIT offerRefused(server, refusal, claimsNewer);
    } else if (m_bestIndex < 0 || UpdateOffer::isNewer(offer.version, m_bestOffer.version)) {
        m_bestIndex = index;
        m_bestOffer = offer;
        Q_EMIT bestOfferChanged();
    }
    serverDone();
}

void UpdateClient::serverDone() {
    if (--m_checksRunning == 0)
        Q_EMIT checkFinished();
}

// cancel() first ends any earlier download. Every name is checked before any transfer starts, so
// an empty or repeated name fails the whole download with nothing fetched.
void UpdateClient::download(const UpdateServer& server, const UpdateOffer& offer, const QString& dir) {
    cancel();
    m_downloadOffer = offer;
    m_downloadNames.clear();
    for (const QString& path : offer.files) {
        const QString name = downloadFileName(path);
        // Two paths of one name would write one file twice.
        if (name.isEmpty() || m_downloadNames.contains(name)) {
            finishDownload(Fault::BadName, path, QString());
            return;
        }
        m_downloadNames << name;
    }
    m_downloadDigests = QVector<QByteArray>(offer.files.size());
    m_downloads = QVector<UpdateTransfer*>(offer.files.size());
    m_downloadsRunning = offer.files.size();
    for (int i = 0; i < offer.files.size(); ++i) {
        LOG_DEBUG() << offer.files[i];
        UpdateTransfer* transfer = startTransfer(request(server.address(offer.files[i], m_settings.account)),
                                                 offer.sizeLimit(i), dir + "/" + m_downloadNames[i]);
        m_downloads[i] = transfer;
        connect(transfer, &UpdateTransfer::finished, this,
                [this, i, transfer] { transferDone(i, transfer); });
        // The sum covers every started transfer against the offer's total size; a slot not yet
        // filled counts as zero.
        connect(transfer, &UpdateTransfer::progressed, this, [this] {
            qint64 received = 0;
            for (const UpdateTransfer* running : qAsConst(m_downloads))
                received += running ? running->received() : 0;
            Q_EMIT downloadProgress(received, m_downloadOffer.totalSize);
        });
    }
    // An offer without files would never finish, so it ends at once as incomplete.
    if (offer.files.isEmpty())
        finishDownload(Fault::Incomplete, QString(), QString());
}

// Any result but Done ends the whole download and stops the other files. A finished file is then
// checked by size, then by digest; only when the running count reaches zero, as after the third of
// three files, is the total checked.
void UpdateClient::transferDone(int index, UpdateTransfer* transfer) {
    const QString name = m_downloadNames[index];
    const qint64 received = transfer->received();
    m_downloadDigests[index] = transfer->sha256Hex();
    switch (transfer->result()) {
    case UpdateTransfer::Result::Done:
        break;
    case UpdateTransfer::Result::NetworkError:
        return finishDownload(Fault::NetworkError, name, transfer->errorText());
    case UpdateTransfer::Result::TooLarge:
        return finishDownload(
            Fault::TooLarge, name,
            tr("%1 bytes received, %2 allowed").arg(received).arg(m_downloadOffer.sizeLimit(index)));
    case UpdateTransfer::Result::Stalled:
        return finishDownload(Fault::Stalled, name, tr("%1 bytes received").arg(received));
    case UpdateTransfer::Result::WriteFailed:
        return finishDownload(Fault::WriteFailed, name, QString());
    case UpdateTransfer::Result::Running:
    case UpdateTransfer::Result::Cancelled:
        return finishDownload(Fault::Cancelled, name, QString());
    }
    if (!m_downloadOffer.sizeMatches(index, received))
        return finishDownload(Fault::Incomplete, name,
                              tr("%1 of %2 bytes").arg(received).arg(m_downloadOffer.fileSizes.value(index)));
    if (!m_downloadOffer.digestMatches(index, m_downloadDigests[index]))
        return finishDownload(Fault::DigestMismatch, name, QString());
    if (--m_downloadsRunning > 0)
        return;
    // Every slot holds a finished transfer here, and their sum must equal the offer's total size.
    qint64 total = 0;
    for (const UpdateTransfer* done : qAsConst(m_downloads))
        total += done->received();
    LOG_DEBUG() << "m_current_updata_size" << total << "m_total_size" << m_downloadOffer.totalSize;
    if (total != m_downloadOffer.totalSize)
        return finishDownload(Fault::Incomplete, QString(),
                              tr("%1 of %2 bytes").arg(total).arg(m_downloadOffer.totalSize));
    finishDownload(Fault::None, QString(), QString());
}

// With no download running nothing is emitted.
void UpdateClient::cancel() {
    if (!m_downloads.isEmpty())
        finishDownload(Fault::Cancelled, QString(), QString());
}

// Taking the vector out first empties m_downloads before any transfer is cancelled. Each transfer
// is disconnected from the client before its cancel, so no transferDone runs again, and is deleted
// later since this may run inside that transfer's own finished signal.
void UpdateClient::finishDownload(Fault fault, const QString& file, const QString& detail) {
    const QVector<UpdateTransfer*> transfers = std::exchange(m_downloads, {});
    m_downloadsRunning = 0;
    for (UpdateTransfer* transfer : transfers) {
        if (!transfer)
            continue;
        transfer->disconnect(this);
        transfer->cancel();
        transfer->deleteLater();
    }
    if (fault != Fault::None)
        LOG_WARN() << "update download failed:" << file << faultText(fault) << detail;
    Q_EMIT downloadFinished(fault, file, detail);
}
