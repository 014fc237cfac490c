// The engine's runs through a USB-CAN adapter on the serial port: mode 0 upgrades every module
// on the adapter's CAN bus one after the other, mode 3 sets the adapter's CAN bit rate.

#include "upgradeengine.h"

#include "recvdatahandlemanager.h"

#include "core/bootloaderpatterns.h"
#include "core/log.h"
#include "core/protocolids.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// The adapter's serial rate: batchUpgradeModules reopens the port at this rate before any AT
// command goes out.
constexpr qint32 kAdapterBaud = 115200;
// The adapter's send ID during bus discovery, and the broadcast ID that reaches every module.
constexpr quint32 kDiscoveryId = 100;
constexpr quint32 kBroadcastId = 255;
// Cap on m_busIds; addBusId drops any further IDs once this many are held.
constexpr int kMaxBusIds = 128;
// Discovery sends kDiscoveryPasses × kAnnouncesPerPass = 90 announce and magic pairs, each pair
// followed by two 50 ms sleeps, so about 9 s at full pacing.
constexpr int kDiscoveryPasses = 3;
constexpr int kAnnouncesPerPass = 30;
// Each of the 100 bus ID queries waits 20 ms and then scans 100 ms for replies, so the query phase
// takes about 12 s at full pacing.
constexpr int kBusIdQueries = 100;
// Longest wait for the adapter's echo of a send ID before the command goes out again; it is paced
// like every other time-out.
constexpr int kAdapterReplyWaitMs = 200;
constexpr qint64 kAdapterReplyMax = 2048;
const QByteArray kAdapterOk = QByteArrayLiteral("OK\r\n");

// The image CRC carried in a batch file name: the decimal number after "#CRC" up to the next ".".
bool crcFromFileName(const QString& path, quint32* crc) {
    // Only the first "#CRC" counts, and the dot is looked for after it, so dots earlier in the
    // path do not matter. For example "fw#CRC305419896.firmware" gives rest "305419896.firmware"
    // and the CRC 305419896.
    const int mark = path.indexOf(QLatin1String("#CRC"));
    if (mark < 0)
        return false;
    const QString rest = path.mid(mark + 4);
    const int dot = rest.indexOf('.');
    if (dot < 0)
        return false;
    // toUInt rejects a signed, empty or non-numeric text such as "#CRC.firmware" or
    // "#CRCab.firmware", and then the run refuses the file.
    bool ok = false;
    *crc = rest.left(dot).toUInt(&ok);
    return ok;
}

// The texts that FlashRun shows while a bus module is flashed; texts left unset here keep
// FlashRun's own defaults.
FlashRun::Texts busModuleTexts() {
    FlashRun::Texts texts;
    texts.eraseStarting = QT_TRANSLATE_NOOP("UpgradeEngine", "开始擦除");
    texts.eraseFailed = QT_TRANSLATE_NOOP("UpgradeEngine", "擦除失败，重新开始");
    texts.erased = QT_TRANSLATE_NOOP("UpgradeEngine", "擦除成功");
    texts.programStarting = QT_TRANSLATE_NOOP("UpgradeEngine", "开始升级...");
    texts.blockDone = QT_TRANSLATE_NOOP("UpgradeEngine", "正在升级...");
    return texts;
}

} // namespace

// ---- Mode 0: every module on the CAN bus ----

bool UpgradeEngine::addBusId(quint32 id) {
    // A duplicate reply is dropped and so is any ID past the cap, so the list keeps one entry per
    // module and its order is the order of discovery.
    if (m_busIds.contains(id) || m_busIds.size() >= kMaxBusIds)
        return false;
    m_busIds.append(id);
    return true;
}

void UpgradeEngine::reportBusModules() {
    QVariantList ids;
    QVariantList upgraded;
    for (int i = 0; i < m_busIds.size(); ++i) {
        ids.append(m_busIds[i]);
        // QVector::value gives false past the end, so this report is valid before m_busUpgraded
        // has been sized to the list.
        upgraded.append(m_busUpgraded.value(i));
    }
    RecvDataHandleManager::instance()->postToPages(PageMessage::BatchModules, ids, upgraded);
}

void UpgradeEngine::setAdapterSendId(quint32 id) {
    LOG_INFO() << "设置USB转CAN中";
    // The second number of the command is the CAN ID the adapter sends to; the reply is checked
    // only for this ID's decimal digits.
    const QByteArray command = "AT+CAN_BATCHFRAMEFORMAT=1,1," + QByteArray::number(id) + ",100,200\r\n";
    const QByteArray idText = QByteArray::number(id);
    // This repeats with a 100 ms pause until the echo arrives, so without a cancel it never gives
    // up. After a cancel it returns with the ID unconfirmed, and callers check cancelled()
    // afterwards.
    while (!cancelled()) {
        LOG_DEBUG() << command << "============" << command.size();
        m_link.sendBytes(command);
        QElapsedTimer clock;
        clock.start();
        // A blocking 1 ms poll of the port: the thread's events stay held, as in a sleep.
        while (m_link.bytesAvailable() <= 0 && clock.elapsed() < m_pacing.timeout(kAdapterReplyWaitMs) &&
               !cancelled())
            m_link.waitForBytes(1);
        // At most kAdapterReplyMax bytes are read in one go. Any reply that contains the ID's
        // digits as a substring counts as confirmation, whatever else it holds.
        if (m_link.readBytes(qMin(m_link.bytesAvailable(), kAdapterReplyMax)).contains(idText)) {
            LOG_INFO() << "设置USB转CAN成功";
            return;
        }
        LOG_INFO() << "设置USB转CAN失败";
        sleep(100);
    }
}

void UpgradeEngine::discoverBus() {
    const QByteArray announce = BootloaderPatterns::batchFrame(BootloaderPatterns::kBatchFirst);
    for (int pass = 0; pass < kDiscoveryPasses && !cancelled(); ++pass) {
        for (int i = 0; i < kAnnouncesPerPass && !cancelled(); ++i) {
            m_link.sendBytes(announce);
            sleep(50);
            m_link.sendBytes(BootloaderPatterns::kBatchMagic);
            sleep(50);
        }
    }
    sleep(50);
    LOG_INFO() << "获取总线ID数量中";
    progressReport(0, QCoreApplication::translate("UpgradeEngine", "获取总线ID数量中..."));
    // The parser starts clean so that partial bytes left from the announce phase cannot join a
    // reply.
    m_busIdParser.reset();
    for (int i = 0; i < kBusIdQueries && !cancelled(); ++i) {
        m_link.sendLongFrame(BootloaderDialogue::commandFrame(BootCommand::BusIdQuery));
        sleep(20);
        batchScan(100);
        // m_modulesFound follows the list after every scan, so each progress report below carries
        // the count found so far.
        m_modulesFound = quint32(m_busIds.size());
        progressReport(0, QCoreApplication::translate("UpgradeEngine", "获取总线ID数量中..."));
    }
    LOG_INFO() << QStringLiteral("总线ID数量为 %1个").arg(m_busIds.size());
    // fill also resizes, so m_busUpgraded ends up with one false entry per discovered ID before
    // the first module is flashed.
    m_busUpgraded.fill(false, m_busIds.size());
    reportBusModules();
    sleep(1000);
}

// Every path of batchUpgradeModules returns here, so the port and the file are let go on success,
// failure and cancel alike.
int UpgradeEngine::batchUpgrade() {
    const int result = batchUpgradeModules();
    // Whatever the ending, the adapter's port is closed and the file let go.
    m_link.closePort();
    m_file.close();
    return result;
}

int UpgradeEngine::batchUpgradeModules() {
    m_modulesFound = 0;
    m_finished = 0;
    m_busIds.clear();
    // Clears any yes or no left over from an earlier run, so confirmModuleCount waits for a fresh
    // answer.
    m_control->clearModuleCount();
    if (!m_link.reopen(kAdapterBaud)) {
        failureReport(QCoreApplication::translate("UpgradeEngine", "串口打开失败"));
        return Failed;
    }
    sleep(1000);
    // The send ID is set twice, and each call loops until the adapter confirms it.
    for (int i = 0; i < 2; ++i)
        setAdapterSendId(kDiscoveryId);
    if (!cancelled()) {
        sleep(500);
        discoverBus();
    }

    if (const int confirmed = confirmModuleCount(); confirmed != Ok)
        return confirmed;

    m_bytesSent = 0;
    m_bytesOfEarlierModules = 0;
    sleep(1000);
    quint32 expectedCrc = 0;
    // The expected CRC comes from the file name and not from the module, because bus modules are
    // flashed with the file's own CRC.
    if (!crcFromFileName(m_request.filePath, &expectedCrc)) {
        LOG_INFO() << "文件名不对";
        failureReport(QCoreApplication::translate("UpgradeEngine", "文件名不对"));
        return Failed;
    }

    BootloaderDialogue dialogue = serialDialogue();
    // Modules are flashed in order of discovery and index is 1-based. A module that is left out
    // still returns Ok, so only a real failure or a cancel stops the loop.
    for (int i = 0; i < m_busIds.size(); ++i) {
        const int ret = upgradeBusModule(dialogue, i + 1, m_busIds[i], expectedCrc);
        if (ret != Ok)
            return ret;
        if (cancelled())
            return cancelReport();
        // Sums the file size once per finished module so that progress covers the whole bus. After
        // two modules of 40000 bytes each, this holds 80000.
        m_bytesOfEarlierModules += m_file.size();
    }

    // With no bus IDs the loop above did nothing; the page gets the failure text, but the result
    // is still Ok.
    if (m_busIds.isEmpty()) {
        progressReport(0, QCoreApplication::translate("UpgradeEngine", "没有设备升级"));
        failureReport(QCoreApplication::translate("UpgradeEngine", "没有设备升级"));
        return Ok;
    }
    LOG_INFO() << "正在设置USB转CANID为广播帧";
    sleep(1000);
    // Each module was flashed without a reboot, so the broadcast ID lets the two reboots below
    // reach every module at once.
    setAdapterSendId(kBroadcastId);
    sleep(2000);
    sleep(20);
    dialogue.reboot();
    dialogue.reboot();
    sleep(20);
    // Modules whose erase attempts failed stay false in m_busUpgraded and are not counted in
    // m_finished.
    if (m_finished == 0) {
        // Every module was left out: nothing on the bus carries the new image.
        failureReport(QCoreApplication::translate("UpgradeEngine", "没有设备升级成功"));
        return Failed;
    }
    if (m_finished < quint32(m_busIds.size())) {
        // A run that left modules out is no success: the line must know which ones.
        QStringList leftOut;
        for (int i = 0; i < m_busIds.size(); ++i) {
            if (!m_busUpgraded.value(i))
                leftOut.append(QString::number(m_busIds[i]));
        }
        const QString text =
            QCoreApplication::translate("UpgradeEngine", "部分设备升级失败，未升级的总线ID：%1")
                .arg(leftOut.join(QLatin1String(", ")));
        LOG_INFO() << text;
        failureReport(text);
        return Failed;
    }
    LOG_INFO() << "全部升級成功";
    progressReport(100, QCoreApplication::translate("UpgradeEngine", "升级成功"));
    return Ok;
}

int UpgradeEngine::confirmModuleCount() {
    // Posts the question once, then polls the shared FlashControl once a second until an answer or
    // a cancel arrives.
    RecvDataHandleManager::instance()->postToPages(PageMessage::BatchConfirm, QVariant(), QVariant());
    for (;;) {
        if (cancelled())
            return cancelReport();
        switch (m_control->moduleCount()) {
        case FlashControl::ModuleCount::Right:
            return Ok;
        case FlashControl::ModuleCount::Wrong:
            // On "wrong" the counts and the stored answer are reset and the run ends as a cancel,
            // so no module is touched.
            m_modulesFound = 0;
            m_finished = 0;
            m_control->clearModuleCount();
            return cancelReport();
        case FlashControl::ModuleCount::Unanswered:
            break;
        }
        sleep(1000);
    }
}

// Ok also for a module left out after its erase attempts; any other result ends the run, its
// report sent.
int UpgradeEngine::upgradeBusModule(BootloaderDialogue& dialogue, int index, quint32 busId,
                                    quint32 expectedCrc) {
    const QString settingText =
        QCoreApplication::translate("UpgradeEngine", "正在设置第[%1]个USB转CAN发送ID").arg(index);
    // The send ID must point at this module before its sync, because the adapter carries the
    // dialogue only to that ID.
    progressReport(transferProgress(), settingText);
    LOG_INFO() << settingText;
    sleep(100);
    for (int i = 0; i < 2; ++i)
        setAdapterSendId(busId);
    if (cancelled())
        return cancelReport();
    sleep(1500);

    const bool sizeKnown = m_bytesTotal > 0;
    progressReport(transferProgress(),
                   sizeKnown
                       ? QCoreApplication::translate("UpgradeEngine", "等待bootloader同步,若不同步请重启")
                       : QCoreApplication::translate("UpgradeEngine", "等待bootloader同步，若不同步请重启"));
    // The sync has no time limit: it repeats every 100 ms until the module answers or the run is
    // cancelled.
    while (dialogue.sync() != Ok) {
        if (cancelled())
            return cancelReport();
        sleep(100);
    }
    progressReport(transferProgress(), QCoreApplication::translate("UpgradeEngine", "bootloader同步成功"));
    // The suffix and the file are checked for every module, so a bad file is caught only after the
    // first module has synced.
    if (!m_request.filePath.endsWith(QLatin1String(".firmware"))) {
        LOG_INFO() << "文件命名错误";
        failureReport(QCoreApplication::translate("UpgradeEngine", "文件命名错误"));
        return Failed;
    }
    if (const int opened = openFirmware(); opened != Ok)
        return opened;
    // The total spans every discovered module, so one transfer fills only its share of the bar.
    // With 3 modules and a 40000-byte file, the total is 120000.
    m_bytesTotal = m_file.size() * qint64(m_modulesFound);

    const FlashRun::Ending ending = flash(
        dialogue, busModuleTexts(), [expectedCrc] { return expectedCrc; }, false);
    switch (ending) {
    case FlashRun::Ending::Flashed:
        break;
    case FlashRun::Ending::Cancelled:
        return cancelReport();
    case FlashRun::Ending::EraseFailed:
        LOG_INFO() << "bus module left out after its erase attempts:" << busId;
        // Ok leaves this module false in m_busUpgraded and lets the run go on to the next ID; the
        // final report then lists the ID as left out.
        return Ok;
    case FlashRun::Ending::NoAnswer:
        return failedEnding(ending, QCoreApplication::translate("UpgradeEngine", "bootloader无响应"));
    case FlashRun::Ending::CrcMismatch:
        progressReport(99, QCoreApplication::translate("UpgradeEngine", "校验失败，请重新升级"));
        return failedEnding(ending, QCoreApplication::translate("UpgradeEngine", "校验失败，请重新升级"));
    case FlashRun::Ending::ProgramFailed:
    case FlashRun::Ending::SizeUnknown:
        LOG_INFO() << "烧写失败，请重新升级";
        progressReport(99, QCoreApplication::translate("UpgradeEngine", "烧写失败，请重新升级"));
        return failedEnding(ending, QCoreApplication::translate("UpgradeEngine", "烧写失败，请重新升级"));
    }
    ++m_finished;
    // index is 1-based, so the entry is index - 1, and reportBusModules tells the pages at once.
    m_busUpgraded[index - 1] = true;
    reportBusModules();
    progressReport(transferProgress(), QCoreApplication::translate("UpgradeEngine", "正在升级..."));
    return Ok;
}

// ---- Mode 3: the adapter's CAN bit rate ----

void UpgradeEngine::adapterExchange(const QByteArray& text) {
    m_link.sendBytes(text);
    // Per the header, the scan collects the adapter's answer into m_talonCanUploadRev for the
    // checks that follow.
    serialScan(2000);
}

int UpgradeEngine::setAdapterBitRate() {
    // The first scan takes in whatever the adapter sent before the AT commands start.
    serialScan(2000);
    progressReport(0, QCoreApplication::translate("UpgradeEngine", "开始设置CAN波特率"));
    adapterExchange("AT+CG\r\n");
    // The adapter's config mode must answer with "OK\r\n"; without it no rate command is tried.
    if (!m_talonCanUploadRev.contains(kAdapterOk)) {
        progressReport(0, QCoreApplication::translate("UpgradeEngine", "进入CAN配置模式失败"));
        return Failed;
    }

    progressReport(0, QCoreApplication::translate("UpgradeEngine", "查询当前波特率"));
    adapterExchange("AT+CAN_BAUD=?\r\n");
    const QString wanted = QString::number(m_request.baudRate);
    if (!m_talonCanUploadRev.contains(QLatin1String("CAN_BAUD"))) {
        // A failed query skips setting the rate, yet config mode is still left below, and the
        // result then depends only on that exit.
        progressReport(0, QCoreApplication::translate("UpgradeEngine", "查询CAN波特率失败"));
    } else {
        // Takes the value between the first ':' and the '\r'. For an answer
        // "CAN_BAUD:500\r\nOK\r\n" this gives "500". If no '\r' follows, indexOf returns -1 and
        // left keeps the whole rest.
        const QString afterColon = m_talonCanUploadRev.section(':', 1);
        const QString current = afterColon.left(afterColon.indexOf('\r'));
        LOG_INFO() << "当前波特率:" << current;
        if (current == wanted) {
            progressReport(0, QCoreApplication::translate("UpgradeEngine", "当前波特率不用重新设置"));
        } else {
            adapterExchange("AT+CAN_BAUD=" + wanted.toUtf8() + "\r\n");
            if (!m_talonCanUploadRev.contains(kAdapterOk)) {
                progressReport(0, QCoreApplication::translate("UpgradeEngine", "设置CAN波特率失败"));
                return Failed;
            }
            LOG_INFO() << "设置波特率成功";
        }
    }

    progressReport(0, QCoreApplication::translate("UpgradeEngine", "退出CAN设置模式"));
    // Exiting config mode decides the result whether the rate was changed or already right.
    adapterExchange("AT+ET\r\n");
    if (m_talonCanUploadRev.contains(kAdapterOk)) {
        progressReport(0, QCoreApplication::translate("UpgradeEngine", "退出CAN设置模式成功"));
        return Ok;
    }
    progressReport(0, QCoreApplication::translate("UpgradeEngine", "退出CAN设置模式失败"));
    return Failed;
}
