/*
 * Answers a batch upgrade run's questions through onPageMessage, which the constructor subscribes
 * to the receive hub. Progress reports and module lists keep m_found current. A confirm request
 * compares m_found with the expected count and answers the running upgrade. printModules reads the
 * kept lists after the run.
 */
#include "batchanswers.h"

#include "command.h"

#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"

BatchAnswers::BatchAnswers(std::optional<quint32> expected, QTextStream& err)
    : m_expected(expected), m_err(err) {
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, this,
            &BatchAnswers::onPageMessage);
}

void BatchAnswers::onPageMessage(int id, const QVariant& var1, const QVariant& var2) {
    switch (id) {
    case PageMessage::UpgradeProgress: {
        // While the bus is searched, the modules found are the ones not yet upgraded.
        const auto report = var1.value<UpgradeProcessInformation>();
        // During the search, the count is finished plus remaining from the progress report.
        m_found = report.finished + report.remaining;
        break;
    }
    case PageMessage::BatchModules:
        // Both lists are cleared, so each BatchModules message replaces the earlier one rather
        // than adding to it.
        m_ids.clear();
        m_upgraded.clear();
        for (const QVariant& busId : var1.toList())
            m_ids.append(busId.toUInt());
        for (const QVariant& upgraded : var2.toList())
            m_upgraded.append(upgraded.toBool());
        m_found = quint32(m_ids.size());
        break;
    case PageMessage::BatchConfirm: {
        // Say --expect 4 was given and 3 modules were found: right is false, the mismatch is
        // printed, and answerModuleCount(false) is sent.
        const bool right = !m_expected || *m_expected == m_found;
        if (!right)
            m_err << QStringLiteral("设备数量不符: expected %1, found %2").arg(*m_expected).arg(m_found) << '\n';
        // When no upgrade is running, the question goes unanswered.
        if (const FlashControlPtr run = SendDataHandleManager::instance()->runningUpgrade())
            run->answerModuleCount(right);
        break;
    }
    default:
        break;
    }
}

bool BatchAnswers::printModules(QTextStream& out, QTextStream& err) const {
    bool all = true;
    for (int i = 0; i < m_ids.size(); ++i) {
        // value(i) yields false when the flag list is shorter than the ID list, so such a module
        // is reported as not upgraded.
        const bool upgraded = m_upgraded.value(i);
        out << m_ids[i] << (upgraded ? " upgraded" : " not upgraded") << '\n';
        if (!upgraded) {
            err << Cli::tr("模块 %1 未升级").arg(m_ids[i]) << '\n';
            all = false;
        }
    }
    return all;
}
