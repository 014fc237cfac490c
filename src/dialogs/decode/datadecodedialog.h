#pragma once

#include "widgets/customdialog.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;

// The recorded-data decoding dialog: picks a recorded file and a destination directory and
// runs each decode in a thread of its own. Refused while a device port is open.
class DataDecodeDialog : public CustomDialog {
    Q_OBJECT
public:
    explicit DataDecodeDialog(QWidget* parent = nullptr);
    ~DataDecodeDialog() override;

Q_SIGNALS:
    void SignalFileDecode(QString src, QString dest, int decodeType);

public Q_SLOTS:
    // Shows str as the status; a label other than 0 means the decode has ended.
    void slot_rev_log_from_worker(uint8_t label, QString str);
    void on_pushButton_openfile_for_decode_clicked();
    void on_buttonDest_clicked();
    void on_buttonDecode_clicked();

protected:
    void done(int result) override;

private:
    void buildForm();
    void setButtonsRunning(bool running);
    // Ends the previous decode's thread, within a bounded time; its worker goes with it.
    void releaseDecodeThread();
    // A running decode stops before its next byte.
    void stopDecode() { *m_stopDecode = true; }

    QComboBox* m_comboBoxDecode = nullptr;
    QLineEdit* m_lineEditSrcPath = nullptr;
    QLineEdit* m_lineEditDestPath = nullptr;
    QPushButton* m_buttonOpenFile = nullptr;
    QPushButton* m_buttonDest = nullptr;
    QPushButton* m_buttonDecode = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_labelStatus = nullptr;

    QString m_srcPath;
    QString m_destPath;
    QString m_lastDir;
    quint16 m_decodeType = 0;
    // The running or last decode's thread; its worker is deleted as the thread finishes.
    QThread* m_thread = nullptr;
    // The running decode's stop flag; each decode gets a fresh one.
    std::shared_ptr<std::atomic<bool>> m_stopDecode = std::make_shared<std::atomic<bool>>(false);
};
