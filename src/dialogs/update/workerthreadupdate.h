#pragma once

#include "link/updateclient.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// Asks the update servers for their version file (and signature), and on request downloads the
// offered files into a private temporary directory and checks them. Lives in a thread of its
// own; the update dialog owns it and decides whether the installer starts.
class WorkerThreadUpdate : public QObject {
    Q_OBJECT
public:
    explicit WorkerThreadUpdate(QObject* parent = nullptr);
    ~WorkerThreadUpdate() override;

Q_SIGNALS:
    // The download's percentage; -1: there is no update.
    void SignalChangeProgress(int value);
    // A newer version is offered: its numbered change lines.
    void SignalShowWin(QStringList content_list);
    // Nothing can be installed: "下载不完整", "校验失败", "签名无效", a refusal or the settings' problem().
    void SignalUpdateFailed(QString text);
    // Every offered file arrived and passed its checks. installer: the file the offer names,
    // sha256: its digest as received (checked again before it starts); authenticated: the
    // offer's signature was verified.
    void SignalDownloaded(QString installer, QString sha256, bool authenticated);

public Q_SLOTS:
    void slot_check_upgrade();
    void slot_start_upgrade();
    void slot_cancel_update();

private:
    UpdateClient& client();
    void showBestOffer();
    void reportRefusal();
    void downloadFinished(UpdateClient::Fault fault);

    UpdateSettings m_settings;
    // Made in the worker's thread on first use, so its transfers live there.
    std::unique_ptr<UpdateClient> m_client;
    // The offer shown and downloaded, and its server.
    UpdateOffer m_offer;
    UpdateServer m_offerServer;
    // Why the last check's newer offers were refused, and what the user was told last.
    QString m_refusal;
    QString m_reportedRefusal;

    bool m_downloading = false;
    // The dialog closed while "升级" waited for the offer: the start ends there.
    bool m_cancelled = false;
    // A running download's files; removed unless the download passed its checks.
    std::unique_ptr<QTemporaryDir> m_downloadDir;
};
