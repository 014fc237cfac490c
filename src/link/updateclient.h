#pragma once

// The software update's network side, shared by the update dialog's worker and the command
// line: asks every server for its version file (and signature), takes the highest version among
// the offers that pass, and downloads an offer's files into a directory, each bounded by its
// signed size and checked against its digest. Lives in one thread; its transfers run in that
// thread's event loop.

#include "core/updateoffer.h"
#include "core/updateserver.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QVector>

class SettingManager;
class UpdateTransfer;

// What an installation's settings say about updates, read once.
struct UpdateSettings {
    QList<UpdateServer> servers;
    UpdateAccount account;
    // The publisher's key as configured (base64); empty: none.
    QString publicKey;
    bool allowUnsigned = false;
    QString caFile;
    UpdatePolicy policy;

    // From update/* in config.ini; the policy is this product, the configured channel, now.
    static UpdateSettings fromSettings(const SettingManager& settings);
    // Why these settings allow no update (no server; no key while unsigned offers are not
    // allowed; a key that is no key; a CA file without certificates), with where to set what is
    // missing; empty when they allow one.
    QString problem() const;
};

class UpdateClient : public QObject {
    Q_OBJECT
public:
    // Why a download ended without files to use.
    enum class Fault {
        None,
        BadName,
        NetworkError,
        TooLarge,
        Stalled,
        WriteFailed,
        Incomplete,
        DigestMismatch,
        Cancelled
    };

    // How long a transfer may go without a byte before it ends (shortened by DAZIRARAV_PACING).
    static constexpr int kStallMs = 30000;

    explicit UpdateClient(const UpdateSettings& settings, QObject* parent = nullptr);
    ~UpdateClient() override;

    static QString noServerText();
    static QString noKeyText();
    // What the user is told about a fault.
    static QString faultText(Fault fault);

    // Asks every server; bestOfferChanged() and offerRefused() as answers come, then
    // checkFinished(). A check already running goes on; settings with a problem() ask nothing.
    void check();
    bool hasOffer() const { return m_bestIndex >= 0; }
    // The highest version among the offers taken, the first to answer among equals.
    const UpdateOffer& bestOffer() const { return m_bestOffer; }
    UpdateServer bestServer() const { return m_settings.servers.value(m_bestIndex); }

    // Downloads offer's files from server into the files named by their server paths in dir;
    // downloadProgress() as bytes come, then downloadFinished().
    void download(const UpdateServer& server, const UpdateOffer& offer, const QString& dir);
    bool downloadRunning() const { return !m_downloads.isEmpty(); }
    // The digest of the download at index as it was received.
    QByteArray downloadedSha256(int index) const { return m_downloadDigests.value(index); }
    // Ends a running download's transfers: it finishes as Cancelled.
    void cancel();

Q_SIGNALS:
    void serverFailed(UpdateServer server, QString error);
    // An offer that does not pass; claimsNewer: its version is newer than the program's.
    void offerRefused(UpdateServer server, QString reason, bool claimsNewer);
    void bestOfferChanged();
    void checkFinished();
    void downloadProgress(qint64 received, qint64 total);
    // file: the download's name (or server path for BadName); detail: for logs and the command
    // line.
    void downloadFinished(UpdateClient::Fault fault, QString file, QString detail);

private:
    // The request for an address, trusting the CA file's certificates beside the system's.
    QNetworkRequest request(const QUrl& address) const;
    UpdateTransfer* startTransfer(const QNetworkRequest& request, qint64 limit, const QString& filePath);
    void checkServer(int index);
    void judgeOffer(int index, const QByteArray& body, const QByteArray& signatureFile);
    void serverDone();
    void transferDone(int index, UpdateTransfer* transfer);
    void finishDownload(Fault fault, const QString& file, const QString& detail);

    UpdateSettings m_settings;
    QByteArray m_publicKey;
    QList<QSslCertificate> m_caCertificates;
    int m_stallMs;
    QNetworkAccessManager m_network;

    int m_checksRunning = 0;
    int m_bestIndex = -1;
    UpdateOffer m_bestOffer;

    UpdateOffer m_downloadOffer;
    QStringList m_downloadNames;
    QVector<UpdateTransfer*> m_downloads;
    QVector<QByteArray> m_downloadDigests;
    int m_downloadsRunning = 0;
};
