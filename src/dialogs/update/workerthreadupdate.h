#pragma once

#include "core/updateoffer.h"
#include "core/updateserver.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;

// Asks the update servers for their version file (and, with the publisher's public key set,
// its signature), and on request downloads the offered files into "setup" under the current
// directory and checks them. Lives in a thread of its own; the update dialog owns it and
// decides whether the installer starts.
class WorkerThreadUpdate : public QObject {
    Q_OBJECT
public:
    explicit WorkerThreadUpdate(QObject* parent = nullptr);

    // What the user is told when no update server is configured, and where to set one.
    static QString noServerText();

Q_SIGNALS:
    // The download's percentage; -1: there is no update.
    void SignalChangeProgress(int value);
    // A newer version is offered: its numbered change lines.
    void SignalShowWin(QStringList content_list);
    // Nothing can be installed: "下载不完整", "校验失败", "签名无效" or noServerText().
    void SignalUpdateFailed(QString text);
    // Every offered file arrived and passed its checks; installer is the last one written.
    // authenticated: the offer's signature was verified.
    void SignalDownloaded(QString installer, bool authenticated);

public Q_SLOTS:
    void slot_check_upgrade();
    void slot_start_upgrade();
    void slot_check_upgrade_reply();
    void slot_download_upgrade_reply();
    void slot_cancel_update();

private:
    // Verifies the signature of a newer offer's version file, then takes the offer.
    void checkSignature(QNetworkReply* reply, const UpdateServer& server, const QByteArray& body,
                        UpdateOffer offer);
    // The offer to show and to download, from server.
    void takeOffer(const UpdateServer& server, const UpdateOffer& offer);
    // The server that answered last, or the first configured one before any answer.
    UpdateServer downloadServer() const;
    void updateProgress(QNetworkReply* reply, qint64 received);
    // Writes a checked download under setupDir; false when it could not be written.
    bool writeDownload(const QString& name, const QByteArray& body);
    // All downloads have ended: hand the installer to the dialog, or tell why not.
    void finishDownloads();

    QNetworkAccessManager* m_network = nullptr;
    QList<QNetworkReply*> m_replies;
    // Read from the settings once, in the creating thread.
    QList<UpdateServer> m_servers;
    UpdateAccount m_account;
    // The publisher's key: configured (the setting is not empty) and its raw bytes (empty
    // when the setting is no key: every signature then fails).
    bool m_keyConfigured = false;
    QByteArray m_publicKey;
    // The last newer offer; its files are what a download fetches.
    UpdateOffer m_offer;
    UpdateServer m_answeringServer;

    // Guards the progress counters.
    QMutex m_mutex;
    // Bytes received per running or finished download; currentSize is their sum, so downloads
    // running side by side count correctly.
    QHash<QNetworkReply*, qint64> m_received;
    qint64 m_currentSize = 0;

    bool m_downloading = false;
    // Why the running downloads cannot end in a launch; the worst one counts.
    enum class DownloadFault { None, Incomplete, CheckFailed };
    DownloadFault m_fault = DownloadFault::None;
    QString m_lastFile;
};
