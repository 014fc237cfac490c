/*
 * Drives the parameter table page's requests: the guards, the running mark, the time-out and the
 * status text, with no widget involved. A refresh or write begins here, and the page then passes
 * each table read or write page message to takeEvent(). That call restarts the time-out, updates
 * the status and ends the request on a final event. The static helpers convert between the
 * module's table and the value column's texts, and find the cells a write must not send.
 */
#include "paramtablerequest.h"

#include "core/metatypes.h"
#include "core/parameternames.h"
#include "core/protocolids.h"
#include "link/serialportmanager.h"
#include "link/parameterservice.h"

#include <QCoreApplication>
#include <cmath>

namespace {

// The class is no QObject, so it has no tr() of its own; its texts are translated under the
// "ParamTableRequest" context through this function.
QString tr(const char* text) {
    return QCoreApplication::translate("ParamTableRequest", text);
}

} // namespace

ParamTableRequest::ParamTableRequest(Timer& timer) : m_timer(timer), m_status(tr("状态：N/A")) {}

// The link is checked before the busy flag, so a module that was never heard reports NotConnected
// even while a request runs.
ParamTableRequest::Refusal ParamTableRequest::checkCanRequest() {
    if (!SerialPortManager::instance()->servedLink()->dataSeen)
        return Refusal::NotConnected;
    if (ParameterService::requestRunning())
        return Refusal::Busy;
    return Refusal::None;
}

// Emplacing the RunningRequest marks the request as running until end() or timeOut() resets it.
// Clearing m_tableLoaded makes any write wait for the Table event of this read.
void ParamTableRequest::beginRead() {
    m_running.emplace();
    m_timer.restart();
    m_tableLoaded = false;
}

// The refusal is checked before anything is emplaced, so a refused write leaves no request running
// and the timer untouched.
ParamTableRequest::Refusal ParamTableRequest::beginWrite() {
    if (!m_tableLoaded)
        return Refusal::TableNotLoaded;
    m_running.emplace();
    setStatus(tr("正在设置参数....,若无响应,则重启设备"));
    m_tableLoaded = false;
    m_timer.restart();
    return Refusal::None;
}

void ParamTableRequest::beginRestore() {
    m_running.emplace();
}

void ParamTableRequest::restoreSent() {
    setStatus(tr("命令发送成功"));
}

void ParamTableRequest::endRestore() {
    m_running.reset();
}

// The timer is not restarted here, so it fires only once per stalled transfer.
void ParamTableRequest::timeOut() {
    m_running.reset();
    setStatus(tr("请求超时"));
    ParameterService().abortTableTransfer();
}

void ParamTableRequest::end() {
    m_running.reset();
    m_timer.stop();
}

std::optional<QMap<quint32, float>> ParamTableRequest::takeEvent(int pageMessage, int code,
                                                                 const QVariant& payload) {
    // Messages other than the two transfer kinds return before the timer is touched, so unrelated
    // traffic cannot keep a stalled transfer alive.
    if (pageMessage != PageMessage::TableRead && pageMessage != PageMessage::TableWrite)
        return std::nullopt;
    m_timer.restart();
    if (pageMessage == PageMessage::TableRead) {
        switch (code) {
        case TableReadEvent::Progress:
            setStatus(payload.toString());
            break;
        case TableReadEvent::CrcPassed:
            setStatus(payload.toString());
            // After the checksum passes, only the time-out stops; the request stays running until
            // the Table event ends it.
            m_timer.stop();
            break;
        case TableReadEvent::CrcFailed:
            setStatus(payload.toString());
            end();
            break;
        case TableReadEvent::Table:
            m_tableLoaded = true;
            end();
            return payload.value<ParamTableMap>();
        default:
            break;
        }
        return std::nullopt;
    }
    switch (code) {
    case TableWriteEvent::EntrySent:
    case TableWriteEvent::Verifying:
    case TableWriteEvent::Storing:
        setStatus(payload.toString());
        break;
    case TableWriteEvent::Interrupted:
    case TableWriteEvent::CrcFailed:
    case TableWriteEvent::StoreFailed:
    case TableWriteEvent::Done:
        setStatus(payload.toString());
        end();
        break;
    default:
        break;
    }
    return std::nullopt;
}

// Row r shows table[r] with five decimals, for example 1.5 as "1.50000"; a row absent from the map
// shows "0.00000".
QStringList ParamTableRequest::valueTexts(const QMap<quint32, float>& table) {
    QStringList texts;
    for (quint32 row = 0; row < quint32(parameternames::kTableSize); ++row)
        texts << QString::number(double(table.value(row, 0.0f)), 'f', 5);
    return texts;
}

QList<int> ParamTableRequest::invalidRows(const QStringList& valueTexts) {
    QList<int> rows;
    for (int row = 0; row < parameternames::kTableSize; ++row) {
        bool ok = false;
        // A row past the end of a shorter list reads as an empty string, which fails toFloat and
        // is listed. Texts such as "inf" or "nan" parse but are not finite, so they are listed as
        // well.
        const float value = valueTexts.value(row).toFloat(&ok);
        if (!ok || !std::isfinite(value))
            rows << row;
    }
    return rows;
}

QMap<int, float> ParamTableRequest::tableToWrite(const QStringList& valueTexts) {
    QMap<int, float> table;
    // An unreadable text becomes 0 here, which is why invalidRows() must be empty before this
    // runs.
    for (int row = 0; row < parameternames::kTableSize; ++row)
        table.insert(row, valueTexts.value(row).toFloat());
    return table;
}
