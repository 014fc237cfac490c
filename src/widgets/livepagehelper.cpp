/*
 * Keeps the serving link's recording flag for the page's slot and the worker's file in step: the
 * flag is set before the open message that carries the path, and cleared before the close message
 * with an empty value, so the worker sees the flag it expects when each message arrives. Every
 * start goes through startRecording() and every stop through endRecording(), and recordingShown()
 * reports each change to the page. The page hands its messages to takeMessage() and handles them
 * itself when it returns false.
 */
#include "livepagehelper.h"

#include "userprompts.h"

#include "core/log.h"
#include "core/protocolids.h"
#include "core/settingmanager.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"

#include <QDateTime>
#include <QWidget>

LivePageHelper::LivePageHelper(QWidget* page, int plotCount, const Recording& recording, const Clock& clock)
    : QObject(page), m_page(page), m_recording(recording), m_timers(plotCount, clock, this) {
    // Without keepDirectory m_lastDir stays empty, and the proposed name carries no directory.
    if (m_recording.keepDirectory)
        m_lastDir = SettingManager::instance().ahrsDataSavePath();
}

bool LivePageHelper::takeMessage(int id, const QVariant& var1, const QVariant& var2) {
    // Only failure reports carrying this page's worker message are taken; failures of other pages'
    // recordings return false.
    if (id == PageMessage::RecordingFailed && var1.toInt() == m_recording.workerMessage) {
        // The worker has stopped writing; the page shows recording as off and says why.
        SerialPortManager::instance()->servedLink()->recording(m_recording.slot) = false;
        Q_EMIT recordingShown(false, QString());
        UserPrompts::warning(m_page, tr("警告"), var2.toString());
        return true;
    }
    // endRecording() sends the close message whether or not a recording was on.
    if (id == PageMessage::PagesLinkClosed && m_recording.followsLink) {
        // Nothing comes to range or hold any more, and nothing to record.
        m_timers.stop();
        endRecording();
        return true;
    }
    return false;
}

void LivePageHelper::toggleRecording() {
    // Checked before anything else, so without data from the module the toggle neither starts nor
    // stops.
    if (!SerialPortManager::instance()->servedLink()->dataSeen) {
        UserPrompts::critical(m_page, tr("错误"), tr("未成功连接设备"));
        return;
    }
    if (isRecording()) {
        stopRecording();
        return;
    }
    // A replay has no link to write the stream: a recording would stay empty.
    if (RecvDataHandleManager::instance()->replayRunning()) {
        UserPrompts::warning(m_page, tr("提示"), tr("正在回放记录，关闭回放窗口后才能保存数据"));
        return;
    }
    startRecording();
}

void LivePageHelper::stopRecording() {
    if (m_recording.confirmStop) {
        // Answering no leaves the flag, the worker and the page as they were.
        if (!UserPrompts::question(m_page, tr("确认对话框"), tr("请确认是否停止采集数据"))) {
            LOG_DEBUG() << "取消";
            return;
        }
        LOG_DEBUG() << "确定停止";
    }
    endRecording();
    // A null logName writes no log line.
    if (m_recording.logName) {
        LOG_INFO() << QStringLiteral("取消保存%1数据").arg(m_recording.logName);
    }
}

void LivePageHelper::endRecording() {
    // The worker closes the file only while the flag reads clear.
    SerialPortManager::instance()->servedLink()->recording(m_recording.slot) = false;
    Q_EMIT recordingShown(false, QString());
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(m_recording.workerMessage, QVariant(),
                                                                     QVariant());
}

bool LivePageHelper::isRecording() const {
    return SerialPortManager::instance()->servedLink()->recording(m_recording.slot);
}

void LivePageHelper::startRecording() {
    // The proposal is "<last dir>/<serial number>_" plus the current time in yyyy-MM-dd_HH-mm-ss
    // form, or the name alone when no directory is known.
    const QString proposed = (m_lastDir.isEmpty() ? QString() : m_lastDir + "/") +
                             SerialPortManager::instance()->servedLink()->serialNumber() + "_" +
                             QDateTime::currentDateTime().toString("yyyy-MM-dd_HH-mm-ss");
    const QString path =
        UserPrompts::current().saveFileName(m_page, tr("保存二进制数据"), proposed, tr("数据格式 (*.dat)"));
    // An empty path means the dialog was cancelled; nothing is switched on.
    if (path.isEmpty())
        return;
    // Set before the open message, as the worker expects.
    SerialPortManager::instance()->servedLink()->recording(m_recording.slot) = true;
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(m_recording.workerMessage, path,
                                                                     QVariant());
    Q_EMIT recordingShown(true, path);
    if (m_recording.logName) {
        LOG_INFO() << QStringLiteral("%1数据保存路径: ").arg(m_recording.logName) + path;
    }
    if (m_recording.keepDirectory) {
        // The part before the last '/'; with no '/' lastIndexOf() gives -1 and left() returns the
        // whole path.
        m_lastDir = path.left(path.lastIndexOf('/'));
        SettingManager::instance().setAhrsDataSavePath(m_lastDir);
    }
}
