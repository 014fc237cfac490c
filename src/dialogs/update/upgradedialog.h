#pragma once

#include "widgets/customdialog.h"

#include <QStringList>
#include <functional>

class QProgressBar;
class QPushButton;
class QTextBrowser;
class QThread;

// The software update dialog: its worker asks the update servers as soon as the dialog exists,
// and the dialog turns modal with the change list when a newer version is offered. Once the
// download is checked the dialog starts the installer, unless a firmware upgrade runs or a page
// records, and for an unsigned offer (allowed by update/allowUnsigned only) only when the user
// agrees each time. Every way of closing it cancels, and aborts a running download.
class UpgradeDialog : public CustomDialog {
    Q_OBJECT
public:
    explicit UpgradeDialog(QWidget* parent = nullptr);
    ~UpgradeDialog() override;

    // Asked before the installer starts: whether the production station tests units (ending the
    // program would cut each off mid-step).
    void setStationTesting(std::function<bool()> testing) { m_stationTesting = std::move(testing); }

Q_SIGNALS:
    void SignalStartUpdate();
    void SignalCancelUpdate();

public Q_SLOTS:
    void on_button_upgrade_clicked();
    void on_button_cancel_clicked();
    // -1: there is no update; else the download's percentage.
    void slot_update_progress(int value);
    void slot_show_win(QStringList content_list);
    // The download ended without starting the installer.
    void slot_update_failed(QString text);
    // The checked download is complete: check the installer once more, start it and end the
    // program.
    void slot_downloaded(QString installer, QString sha256, bool authenticated);

protected:
    // Closing by "取消", the window button or Esc cancels the update.
    void done(int result) override;

private:
    void buildForm();
    // Why the installer must not start now (a firmware upgrade, a station test, a recording);
    // empty when it may.
    QString launchBlocker() const;

    QTextBrowser* m_textBrowser = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QThread* m_thread = nullptr;
    // Closed: nothing shows it again and nothing it downloaded starts.
    bool m_cancelled = false;
    std::function<bool()> m_stationTesting;
};
