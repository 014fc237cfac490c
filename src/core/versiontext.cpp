#include "versiontext.h"

#include "boardcode.h"

#include <QCoreApplication>
#include <algorithm>

namespace {
// Base-board versions the panel shows as numbers; others show the board code instead.
constexpr quint16 kKnownBoards[] = {612, 614, 618, 6132};
} // namespace

VersionTexts versionTexts(const VersionPayload& version) {
    VersionTexts texts;
    texts.firmware = QString::number(version.firmwareVersion);
    texts.hardware = QString::number(version.hardwareVersion);
    const bool known = std::find(std::begin(kKnownBoards), std::end(kKnownBoards),
                                 version.baseBoardVersion) != std::end(kKnownBoards);
    texts.board = known ? QString::number(version.baseBoardVersion) : boardCodeText(version.boardCode);
    texts.configFault = QString::number(version.configSectorFault);
    texts.calibFault = QString::number(version.calibSectorFault);
    texts.masterSlave = version.master != 0 ? QCoreApplication::translate("VersionTexts", "主机")
                                            : QCoreApplication::translate("VersionTexts", "从机");
    texts.serialNumber =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(version.serialNumber), 12).toHex());
    return texts;
}

QStringList VersionTexts::labelledLines() const {
    auto tr = [](const char* text) { return QCoreApplication::translate("VersionTexts", text); };
    return {tr("固件版本：") + firmware,
            tr("硬件版本：") + hardware,
            tr("底板版本：") + board,
            tr("配置扇区故障码：") + configFault,
            tr("校准扇区故障码：") + calibFault,
            tr("主从机：") + masterSlave,
            tr("序列号：") + serialNumber};
}
