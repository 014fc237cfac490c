#pragma once

// The firmware upgrade page: starts and follows a run of the bootloader upgrade engine,
// and carries the CRC tool, the encryption tool and the firmware information view on its
// second and third sub-pages. The rules live in FirmwareUpgradeForm; this is their view.

#include "firmwareupgradeform.h"
#include "link/canadapter.h"
#include "link/flashcontrol.h"
#include "upgradeparamkeeper.h"

#include <QVariant>
#include <QWidget>
#include <memory>

class CanAdapterProbe;
class LayoutScaler;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextEdit;

class FirmwareUpgradeWidget : public QWidget {
    Q_OBJECT
public:
    explicit FirmwareUpgradeWidget(QWidget* parent = nullptr);
    ~FirmwareUpgradeWidget() override;

public Q_SLOTS:
    void on_pushButton_clicked();
    void on_btn_update_clicked();
    void slot_display_updata_data(int id, QVariant var1, QVariant var2);
    void on_btn_crypt_open_file_clicked();
    void on_btn_crypt_clicked();
    void on_btn_crc_open_file_clicked();
    void on_btn_crc_clicked();
    void ResetCurrentPage();
    void on_checkBox_usb_to_can_ourself_updata_clicked(bool checked);
    void on_btn_set_usb_o_can_baud_clicked();
    void on_btn_get_message_clicked();
    void SetAdjustToContentOfComboBox(QComboBox* comboBox);
    // The registry's sub-page request: shows page check_which_one when it names this page.
    void SlotChangeSubWidget(QString class_name, int check_which_one);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    QWidget* buildUpgradePage();
    QWidget* buildToolsPage();
    QWidget* buildInfoPage();
    FirmwareUpgradeForm::Choice choice() const;
    void showProgress(const UpgradeProcessInformation& info, const QString& text);
    void endRun();
    void showPcanChannels(const QList<TPCANHandle>& channels);

    UpLoadData m_request;
    QString m_cryptDir; // where the last file to encrypt was chosen

    QStackedWidget* m_stack = nullptr;
    QCheckBox* m_adapterCheck = nullptr;
    QComboBox* m_adapterBaud = nullptr;
    QLineEdit* m_path = nullptr;
    QPushButton* m_update = nullptr;
    QRadioButton* m_serial = nullptr;
    QRadioButton* m_compatible = nullptr;
    QRadioButton* m_batch = nullptr;
    QRadioButton* m_pcan = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_labelUpgrade = nullptr;
    QLabel* m_finished = nullptr;
    QLabel* m_notFinished = nullptr;
    QLabel* m_prompt = nullptr;
    QComboBox* m_pcanName = nullptr;
    CanAdapterProbe* m_pcanProbe = nullptr;
    QLineEdit* m_crcPath = nullptr;
    QTextEdit* m_crcName = nullptr;
    QLineEdit* m_cryptPath = nullptr;
    QProgressBar* m_cryptProgress = nullptr;
    QTextEdit* m_info = nullptr;
    std::unique_ptr<LayoutScaler> m_scaler;
    UpgradeParamKeeper m_paramKeeper;
    // The run this page started last: cancelled and answered through it.
    FlashControlPtr m_run;
};
