// The compatibility upgrade: the raw byte dialogue of the older (v1) bootloader over the serial
// port, beside the framed dialogue that every other run shares.

#include "upgradeengine.h"

#include "core/crc.h"
#include "core/log.h"
#include "core/protocolids.h"

#include <QCoreApplication>
#include <QtEndian>

namespace {

// The serial rate of the v1 dialogue; upgradeCompatible switches to it after the bootloader is
// entered.
constexpr qint32 kV1Baud = 256000;
const QByteArray kV1Magic = QByteArrayLiteral("BLD_OHTWZ_XDNUGF");

QByteArray v1Command(std::initializer_list<quint8> bytes) {
    QByteArray command;
    for (const quint8 byte : bytes)
        command.append(char(byte));
    return command;
}

} // namespace

// ---- Mode 2: compatibility upgrade ----

int UpgradeEngine::exchangeV1(const QByteArray& bytes, int timeoutMs) {
    m_link.sendBytes(bytes);
    // Reads the two status bytes. When the first read fails, the second is skipped and the
    // negative read result is passed on.
    const int inSync = readByte(timeoutMs);
    const int ok = inSync < 0 ? inSync : readByte(timeoutMs);
    if (inSync == V1Boot::InSync && ok == V1Boot::Ok)
        return Ok;
    // A negative read result is passed on as it is; two bytes that arrived but are not InSync then
    // Ok give NoAnswer.
    return ok < 0 ? ok : NoAnswer;
}

int UpgradeEngine::syncV1() {
    LOG_DEBUG() << "DRAIN START";
    // Stale bytes are dropped first, so the two status bytes read below can only answer this sync.
    drainInput();
    LOG_DEBUG() << "DRAIN END";
    m_link.sendBytes(QByteArray(V1Boot::kSyncZeros, '\0'));
    m_link.sendBytes(v1Command({V1Boot::Sync, V1Boot::End}));
    LOG_DEBUG() << "GET SYNC START";
    const int inSync = readByte(1000);
    const int ok = inSync < 0 ? inSync : readByte(1000);
    // Unlike exchangeV1, a failed read here also ends as NoAnswer.
    return inSync == V1Boot::InSync && ok == V1Boot::Ok ? Ok : NoAnswer;
}

int UpgradeEngine::programV1() {
    LOG_INFO() << "正在升级，请等待";
    m_file.seek(0);
    for (quint32 offset = 0; !m_file.atEnd();) {
        if (cancelled())
            return FileProblem;
        // The last block is shorter than kBlockSize when the file size is not a multiple of it.
        const qint64 wanted = qMin<qint64>(V1Boot::kBlockSize, m_file.size() - offset);
        const QByteArray data = m_file.read(wanted);
        if (data.size() != wanted) {
            LOG_INFO() << "固件文件读取错误";
            return -EIO;
        }
        QByteArray block =
            v1Command({V1Boot::Program, quint8(offset + quint32(data.size())), quint8(data.size())});
        block += data;
        block.append(char(crc8(reinterpret_cast<const quint8*>(data.constData()), quint8(data.size()))));
        block.append(char(V1Boot::End));
        // Input is drained before every attempt so that late bytes from an earlier block cannot
        // pass as this block's answer.
        drainInput();
        int ret = exchangeV1(block, 1000);
        // One attempt and up to 11 resends: when resends reaches 12, the last result ends the
        // transfer.
        for (int resends = 1; ret != Ok; ++resends) {
            if (resends > 11)
                return ret;
            if (cancelled())
                return Ok;
            drainInput();
            ret = exchangeV1(block, 1000);
            LOG_INFO() << "重新发包"
                       << " ret = " << ret;
        }
        offset += quint32(data.size());
        // m_bytesSent grows only after the block is acknowledged, so progress counts delivered
        // bytes.
        m_bytesSent += data.size();
        progressReport(transferProgress(), QCoreApplication::translate("UpgradeEngine", "正在升级..."));
    }
    return Ok;
}

int UpgradeEngine::verifyV1() {
    drainInput();
    m_link.sendBytes(v1Command({V1Boot::GetSize, V1Boot::GetSizeArgument, V1Boot::End}));
    const QByteArray sizeBytes = readBytes(4);
    // The two status bytes are read only after a full four-byte size. The End byte goes out even
    // when the answer is missing.
    const QByteArray sizeAnswer = sizeBytes.size() == 4 ? readBytes(2) : QByteArray();
    m_link.sendBytes(v1Command({V1Boot::End}));
    if (sizeAnswer != v1Command({V1Boot::InSync, V1Boot::Ok}))
        return NoAnswer;
    // The flash size comes little-endian, and the image CRC is computed over the deciphered image
    // for that size, as the module's own flash CRC is.
    const quint32 flashSize = qFromLittleEndian<quint32>(sizeBytes.constData());
    const quint32 crc = FirmwareImage::imageCrc(plainImage(), flashSize);
    m_link.sendBytes(v1Command({V1Boot::GetCrc, V1Boot::End}));
    const QByteArray crcBytes = readBytes(4);
    if (crcBytes.size() != 4)
        return NoAnswer;
    const quint32 moduleCrc = qFromLittleEndian<quint32>(crcBytes.constData());
    LOG_INFO() << "sum = " << crc << " crc = " << moduleCrc;
    return crc == moduleCrc ? Ok : CrcMismatch;
}

int UpgradeEngine::upgradeCompatible() {
    if (const int entered = enterBootloader(); entered != Ok)
        return entered;
    m_link.setBaudRate(kV1Baud);
    m_modulesFound = 1;
    m_bytesSent = 0;
    // The magic goes out ten times 50 ms apart, and the run stops early on a cancel.
    for (int i = 0; i < 10; ++i) {
        if (cancelled()) {
            return cancelReport();
        }
        m_link.sendBytes(kV1Magic);
        sleep(50);
    }

    m_link.sendBytes(v1Command({V1Boot::Version}));
    const QByteArray version = readBytes(4);
    if (version.size() != 4) {
        LOG_INFO() << "get_bl_ver_quorra not OK";
    } else {
        // The two trailing status bytes are read with 500 ms each and ignored; a missing version
        // is only logged.
        readBytes(2, 500);
        LOG_INFO() << "bl_ver" << qFromLittleEndian<quint32>(version.constData());
    }
    m_link.sendBytes(v1Command({V1Boot::End}));

    progressReport(0, QCoreApplication::translate("UpgradeEngine", "等待v1 bootloader同步,若不同步请重启"));
    int ret = NoAnswer;
    // Three sync attempts in all; a cancel is checked only between attempts, never before the
    // first.
    for (int attempt = 0; attempt < 3 && ret != Ok; ++attempt) {
        if (attempt > 0 && cancelled()) {
            return cancelReport();
        }
        ret = syncV1();
    }
    if (ret != Ok) {
        progressReport(0, QCoreApplication::translate("UpgradeEngine", "v1 bootloader同步无响应"));
        failureReport(QCoreApplication::translate("UpgradeEngine", "v1 bootloader同步无响应"));
        return ret;
    }

    progressReport(0, QCoreApplication::translate("UpgradeEngine", "v1 bootloader同步成功"));
    if (!m_request.filePath.endsWith(".firmware")) {
        progressReport(0, QCoreApplication::translate("UpgradeEngine", "文件命名错误"));
        failureReport(QCoreApplication::translate("UpgradeEngine", "文件命名错误"));
        return Failed;
    }
    if (const int opened = openFirmware(); opened != Ok)
        return opened;
    // The total is one file for one module, and progress reports use it from here on.
    m_bytesTotal = m_file.size();
    if (cancelled()) {
        return cancelReport();
    }

    LOG_INFO() << "Begin erase_quorra :";
    // Each of the two status bytes may take up to 30 s while the module erases its flash.
    if (exchangeV1(v1Command({V1Boot::Erase, V1Boot::End}), 30000) != Ok) {
        progressReport(0, QCoreApplication::translate("UpgradeEngine", "擦除失败，重新开始"));
        failureReport(QCoreApplication::translate("UpgradeEngine", "擦除失败，重新开始"));
        return Failed;
    }
    progressReport(transferProgress(), QCoreApplication::translate("UpgradeEngine", "擦除成功"));
    LOG_INFO() << "erase_quorra success";
    LOG_INFO() << "Begin program_quorra";
    ret = programV1();
    // programV1 returns FileProblem only for a stop before a block, so the report names the link's
    // fault when one was noted, or else the cancel.
    if (ret == FileProblem) {
        // Stopped before a block: by the user, or by the link.
        failureReport(m_linkError.isEmpty() ? QCoreApplication::translate("UpgradeEngine", "取消升级")
                                            : m_linkError);
        return FileProblem;
    }
    if (ret != Ok || cancelled()) {
        const QString cause = m_linkError.isEmpty()
                                  ? QCoreApplication::translate("UpgradeEngine", "烧写失败，请重新升级")
                                  : m_linkError;
        progressReport(transferProgress(), cause);
        failureReport(cause);
        return Failed;
    }
    if (verifyV1() != Ok) {
        failureReport(QCoreApplication::translate("UpgradeEngine", "校验失败，请重新升级"));
        return Failed;
    }
    sleep(20);
    // The module reboots only after its CRC matches; on any earlier failure it stays in its
    // bootloader.
    m_link.sendBytes(v1Command({V1Boot::Reboot, V1Boot::End}));
    sleep(20);
    m_file.close();
    m_finished = 1;
    progressReport(100, QCoreApplication::translate("UpgradeEngine", "升级成功"));
    return Ok;
}
