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

// Asks the update servers for their version file, and on request downloads the offered files
// into "setup" under the current directory and starts the installer. Lives in a thread of its
// own; the update dialog owns it.
class WorkerThreadUpdate : public QObject {
    Q_OBJECT
public:
    explicit WorkerThreadUpdate(QObject* parent = nullptr);

Q_SIGNALS:
    // The download's percentage; -1: there is no update.
    void SignalChangeProgress(int value);
    // A newer version is offered: its numbered change lines.
    void SignalShowWin(QStringList content_list);
    // The downloads ended without a launch: "下载不完整" or "校验失败".
    void SignalUpdateFailed(QString text);

public Q_SLOTS:
    void slot_check_upgrade();
    void slot_start_upgrade();
    void slot_check_upgrade_reply();
    void slot_download_upgrade_reply();
    void slot_cancel_update();

private:
    // The server that answered last, or the first configured one before any answer.
    UpdateServer downloadServer() const;
    void updateProgress(QNetworkReply* reply, qint64 received);
    // Writes a checked download under setupDir; false when it could not be written.
    bool writeDownload(const QString& name, const QByteArray& body);
    void replaceLauncherScript(const QString& text);
    // All downloads have ended: start the installer, or tell why not.
    void finishDownloads();

    QNetworkAccessManager* m_network = nullptr;
    QList<QNetworkReply*> m_replies;
    // Read from the settings once, in the creating thread.
    QList<UpdateServer> m_servers;
    UpdateAccount m_account;
    QString m_launcherScriptPath;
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
