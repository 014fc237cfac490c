/*
 * Builds the decoding form and runs each decode on a new QThread with a new WorkerThreadDecode. A
 * decode is refused while a serial port is requested open or while either path is empty. Otherwise
 * the dialog stores the source directory in settings, ends any previous thread and emits
 * SignalFileDecode, which is queued to the worker. Progress and status come back over signals, and
 * a status with a non-zero label gives the buttons back. Closing the dialog, destroying it or the
 * program's close signal sets the shared stop flag.
 */
#include "datadecodedialog.h"

#include "workerthreaddecode.h"

#include "core/settingmanager.h"
#include "core/threadstop.h"
#include "link/recvdatahandlemanager.h"
#include "link/serialportmanager.h"
#include "widgets/userprompts.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

namespace {

// The buttons' idle look. The running style below greys them while a decode runs.
const char* const kNormalButtonStyle =
    "QPushButton{color:rgb(0, 85, 255);border:1px solid rgb(122, 122, 122);border-radius:5px;"
    "background-color:transparent;}"
    "QPushButton:hover{color:rgb(0, 170, 0);}";
const char* const kRunningButtonStyle =
    "QPushButton{color:rgb(200, 200, 200);border:1px solid rgb(200, 200, 200);border-radius:5px;}"
    "QPushButton:pressed{background-color:rgb(200, 200, 200);}";

} // namespace

DataDecodeDialog::DataDecodeDialog(QWidget* parent) : CustomDialog(parent) {
    buildForm();
    // The source file dialog opens in the directory last stored in settings.
    m_lastDir = SettingManager::instance().paramTableConfigPath();
    // This must follow buildForm: the on_…_clicked slots connect by the object names set there,
    // and renaming a widget or a slot silently breaks its click.
    QMetaObject::connectSlotsByName(this);
    // The program's close stops a running decode at once, not only when the dialog goes.
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalCloseApp, this,
            &DataDecodeDialog::stopDecode);
}

DataDecodeDialog::~DataDecodeDialog() {
    // The flag is raised only while the thread runs; releaseDecodeThread then waits for it a
    // bounded time.
    if (m_thread && m_thread->isRunning())
        stopDecode();
    releaseDecodeThread();
}

void DataDecodeDialog::buildForm() {
    setWindowTitle(tr("数据解码"));
    setModal(true);
    resize(506, 257);
    auto* grid = new QGridLayout(this);
    const QFont captionFont(QStringLiteral("宋体"), 9);
    auto caption = [&](const QString& text, int row) {
        auto* label = new QLabel(text, this);
        label->setFont(captionFont);
        grid->addWidget(label, row, 0);
        return label;
    };
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setStyleSheet(kNormalButtonStyle);
        return b;
    };

    caption(tr("解码数据流："), 0);
    m_comboBoxDecode = new QComboBox(this);
    m_comboBoxDecode->setObjectName("comboBoxDecode");
    m_comboBoxDecode->addItem(QStringLiteral("AHRS"));
    m_comboBoxDecode->setMaxVisibleItems(30);
    m_comboBoxDecode->setCurrentIndex(0);
    grid->addWidget(m_comboBoxDecode, 0, 1);

    caption(tr("源文件："), 1);
    m_lineEditSrcPath = new QLineEdit(this);
    m_lineEditSrcPath->setObjectName("lineEditSrcPath");
    grid->addWidget(m_lineEditSrcPath, 1, 1);
    m_buttonOpenFile = button("pushButton_openfile_for_decode", tr("打开源文件"));
    grid->addWidget(m_buttonOpenFile, 1, 2);

    caption(tr("目标文件："), 2);
    m_lineEditDestPath = new QLineEdit(this);
    m_lineEditDestPath->setObjectName("lineEditDestPath");
    grid->addWidget(m_lineEditDestPath, 2, 1);
    m_buttonDest = button("buttonDest", tr("选择保存路径"));
    grid->addWidget(m_buttonDest, 2, 2);

    caption(tr("进度："), 3);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName("progressBar");
    m_progressBar->setValue(0);
    grid->addWidget(m_progressBar, 3, 1);

    caption(tr("状态："), 4)->setObjectName("label_decode_status");
    m_labelStatus = new QLabel(QStringLiteral("N/A"), this);
    m_labelStatus->setObjectName("labelStatus");
    grid->addWidget(m_labelStatus, 4, 1);

    m_buttonDecode = button("buttonDecode", tr("数据解码"));
    grid->addWidget(m_buttonDecode, 5, 1);

    // One stretch factor per grid row, rows 0 to 5.
    const int stretches[] = {1, 2, 2, 2, 1, 1};
    for (int row = 0; row < 6; ++row)
        grid->setRowStretch(row, stretches[row]);
}

void DataDecodeDialog::on_pushButton_openfile_for_decode_clicked() {
    m_srcPath = UserPrompts::current().openFileName(this, tr("打开数据文件"), m_lastDir,
                                                    tr("数据格式 (*.dat *.asc)"));
    m_lineEditSrcPath->setText(m_srcPath);
    // The output goes beside the source unless another directory is chosen.
    m_destPath = m_srcPath.left(m_srcPath.lastIndexOf(QLatin1Char('/')));
    m_lineEditDestPath->setText(m_destPath);
}

void DataDecodeDialog::on_buttonDest_clicked() {
    // Cancelling the directory dialog empties the destination, which blocks decoding until one is
    // chosen.
    m_destPath = UserPrompts::current().existingDirectory(this, tr("选择文件夹"), QDir::homePath());
    m_lineEditDestPath->setText(m_destPath);
}

void DataDecodeDialog::on_buttonDecode_clicked() {
    m_labelStatus->clear();
    if (SerialPortManager::instance()->serialOpenRequested()) {
        m_labelStatus->setText(tr("请断开串口"));
        return;
    }
    if (m_srcPath.isEmpty() || m_destPath.isEmpty()) {
        UserPrompts::warning(this, tr("提示"), tr("源文件和保存路径不能为空"));
        return;
    }
    // Each decode gets a new flag set to false. The old flag may already be raised, and the
    // previous worker still holds it.
    m_stopDecode = std::make_shared<std::atomic<bool>>(false);
    const QString srcText = m_lineEditSrcPath->text();
    // The remembered directory comes from the line edit's text, which the user may have edited,
    // not from m_srcPath.
    m_lastDir = srcText.left(srcText.lastIndexOf(QLatin1Char('/')));
    SettingManager::instance().setParamTableConfigPath(m_lastDir);

    // This must run before m_thread is overwritten, or the previous thread would be lost while
    // still running.
    releaseDecodeThread();
    m_thread = new QThread(this);
    auto* worker = new WorkerThreadDecode(m_stopDecode);
    worker->moveToThread(m_thread);
    // The worker has no parent once moved, so deleteLater on the thread's finish is what frees it.
    connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
    // When the decode ends, the worker's exit signal quits the thread's event loop, which then
    // finishes and deletes the worker.
    connect(worker, &WorkerThreadDecode::SignalExitThread, m_thread, &QThread::quit);
    connect(worker, &WorkerThreadDecode::SignalDecodeProgressChanged, m_progressBar, &QProgressBar::setValue);
    // Because the worker lives in m_thread, this connection is queued and the decode runs there,
    // not in the GUI thread. It must exist before the emit below.
    connect(this, &DataDecodeDialog::SignalFileDecode, worker, &WorkerThreadDecode::slot_do_file_decode);
    connect(worker, &WorkerThreadDecode::SignalLog, this, &DataDecodeDialog::slot_rev_log_from_worker);
    m_thread->start(QThread::InheritPriority);

    // Index 0 is the only entry, "AHRS".
    m_decodeType = quint16(m_comboBoxDecode->currentIndex());
    m_labelStatus->setText(QStringLiteral("N/A"));
    Q_EMIT SignalFileDecode(m_srcPath, m_destPath, m_decodeType);

    m_progressBar->setValue(0);
    setButtonsRunning(true);
}

void DataDecodeDialog::slot_rev_log_from_worker(uint8_t label, QString str) {
    m_labelStatus->setText(str);
    // Label 0 is running status; any other label ends the decode, so the form is usable again.
    if (label != 0)
        setButtonsRunning(false);
}

void DataDecodeDialog::done(int result) {
    // Accept, reject and close all pass through done, so every way of closing raises the stop
    // flag.
    stopDecode();
    CustomDialog::done(result);
}

void DataDecodeDialog::setButtonsRunning(bool running) {
    for (QPushButton* button : {m_buttonOpenFile, m_buttonDecode}) {
        button->setEnabled(!running);
        button->setStyleSheet(running ? kRunningButtonStyle : kNormalButtonStyle);
    }
}

void DataDecodeDialog::releaseDecodeThread() {
    // The wait is bounded by kThreadStopTimeoutMs, so a stuck decode cannot hang the dialog
    // forever.
    if (m_thread)
        stopThreadWithin(m_thread, kThreadStopTimeoutMs);
    m_thread = nullptr;
}
