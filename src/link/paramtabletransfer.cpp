/*
 * Reads and writes the module's 127-entry parameter table inside the link worker's thread, driven
 * by handleRequest. A read sends the read command three times and lets takeEntry collect the
 * answers until the CRC entry comes. It then posts either the table or a CRC failure to the pages.
 * A write detaches the port reader, sends each entry and waits for its acknowledgement, then asks
 * the module to verify and then to store. It polls the port itself throughout and attaches the
 * reader again however it ended. Every wait can be cut short by the shared abort flag.
 */
#include "paramtabletransfer.h"

#include "core/crc.h"
#include "core/log.h"
#include "core/payloadrecords.h"
#include "core/protocolids.h"

#include <QCoreApplication>
#include <QtEndian>
#include <algorithm>
#include <cstring>

using CommonFunctions::BoundedWait;
using CommonFunctions::nowMs;
using CommonFunctions::WaitEnd;
using CommonFunctions::waitUntil;

namespace {

constexpr int kEntryAckTimeoutMs = 5000;
constexpr int kEntryPauseMs = 50;
// Resends per entry, counted as steps of its wait; once they are used up the whole write is given
// up as interrupted.
constexpr int kMaxEntryResends = 100;
constexpr int kVerifyTimeoutMs = 5000;
constexpr int kStoreTimeoutMs = 20000;
constexpr int kPollPauseMs = 100;
// One budget for verifying and storing together: polls spent waiting for the verify answer are no
// longer there for the store.
constexpr int kMaxPolls = 100;

quint32 floatBits(float value) {
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float bitsToFloat(quint32 bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Accepts the request either as the enum's own metatype or as anything that converts to an int.
// Anything else falls back to a read.
int requestType(const QVariant& value) {
    if (value.userType() == qMetaTypeId<ParamTableReqType>())
        return value.value<ParamTableReqType>();
    bool ok = false;
    const int type = value.toInt(&ok);
    return ok ? type : ReadParamTable;
}

} // namespace

// The CRC is stored as the bit pattern of the float in entry 126, so the bits are copied rather
// than converted.
bool ParamTableTransfer::tableCrc(quint32* crc) const {
    const auto entry = m_table.constFind(quint32(kCrcEntry));
    if (entry == m_table.constEnd())
        return false;
    const float value = entry.value();
    std::memcpy(crc, &value, sizeof *crc);
    return true;
}

// Covers 126 entries of 4 bytes each, 504 bytes in all, in little-endian order whatever the host's
// byte order, passed to crc32Update with 1 as its first argument.
quint32 ParamTableTransfer::parametersCrc(const Entries& entries) {
    quint8 bytes[4 * kCrcEntry];
    for (int index = 0; index < kCrcEntry; ++index)
        qToLittleEndian(floatBits(entries[index]), bytes + 4 * index);
    return crc32Update(1, bytes, sizeof bytes);
}

// Only keys 0..125 are looked at: negative keys, keys past 125 and a value under key 126 are
// ignored.
ParamTableTransfer::Entries ParamTableTransfer::entriesToWrite(const QMap<int, float>& values) {
    Entries entries{};
    for (int index = 0; index < kCrcEntry; ++index)
        entries[index] = values.value(index, 0.0f);
    entries[kCrcEntry] = bitsToFloat(parametersCrc(entries));
    return entries;
}

void ParamTableTransfer::handleRequest(const QVariant& var1, const QVariant& var2) {
    switch (requestType(var1)) {
    case ReadParamTable:
        read();
        break;
    case WriteParamTable:
        write(var2.value<QMap<int, float>>());
        break;
    // Sends the same command twice in a row with no pause and waits for no answer.
    case SendCommand15Twice:
        m_link.sendLongCommand(Command::Command15, 0, 0);
        m_link.sendLongCommand(Command::Command15, 0, 0);
        break;
    // Unknown request types are ignored.
    default:
        break;
    }
}

// ---- Read ----

void ParamTableTransfer::read() {
    LOG_DEBUG() << "刷新参数表命令";
    // Reading is flagged before the commands go out, so entries that answer them are taken.
    m_reading = true;
    m_table.clear();
    // Three requests with no pause between them; takeEntry keeps the first arrival of each index,
    // so later answers cannot overwrite entries already held.
    m_link.sendLongCommands(Command::ReadTable, 3, 0);
}

void ParamTableTransfer::takeEntry(float value, quint32 index) {
    // The table has 127 entries; anything beyond is not ours to keep.
    if (index >= quint32(kTableSize) || m_table.contains(index))
        return;
    // The module answers each of the three requests with a whole table, entry 0 first. Entries
    // before this read's first entry 0 are the tail of an answer to an earlier read, still on
    // the line when this one began: taken, they would end this read with a table of gaps.
    if (m_table.isEmpty() && index != 0)
        return;
    m_table.insert(index, value);
    const QString received =
        QCoreApplication::translate("ParamTableTransfer", "已收到参数:%1/%2").arg(m_table.size());
    m_link.postToPages(PageMessage::TableRead, TableReadEvent::Progress, received.arg(kTableSize));
    if (index != quint32(kCrcEntry))
        return;
    // A table with gaps cannot pass, whatever its zero-filled CRC would give. Without gaps
    // the map's values are the entries in index order.
    bool passed = false;
    // All 127 distinct indices from 0..126 means no gap. The map iterates in ascending key order,
    // so the copy puts each value at its own index.
    if (m_table.size() == kTableSize) {
        Entries entries;
        std::copy(m_table.cbegin(), m_table.cend(), entries.begin());
        passed = parametersCrc(entries) == floatBits(value);
    }
    if (passed) {
        m_link.postToPages(PageMessage::TableRead, TableReadEvent::CrcPassed,
                           received.arg(kTableSize) +
                               QCoreApplication::translate("ParamTableTransfer", ",CRC校验通过"));
        m_link.postToPages(PageMessage::TableRead, TableReadEvent::Table, QVariant::fromValue(m_table));
    } else {
        m_link.postToPages(PageMessage::TableRead, TableReadEvent::CrcFailed,
                           received.arg(kTableSize) +
                               QCoreApplication::translate("ParamTableTransfer", ",CRC校验不通过"));
    }
    // Reading ends at the first CRC entry taken, whether the check passed or not.
    m_reading = false;
}

// ---- Write ----

void ParamTableTransfer::write(const QMap<int, float>& values) {
    const Entries entries = entriesToWrite(values);
    // Read again for each write, so a change in the environment applies to the next write.
    m_pacing = Pacing::fromEnvironment();
    // While detached, only pollPort reads the port, so acknowledgements arrive only when this
    // write polls.
    m_link.detachReader();
    sendVerifyAndStore(entries);
    // Reached on every outcome, including abort and failure, so the reader always comes back.
    m_link.attachReader();
}

void ParamTableTransfer::sendVerifyAndStore(const Entries& entries) {
    if (!sendEntries(entries))
        return;

    m_link.postToPages(PageMessage::TableWrite, TableWriteEvent::Verifying,
                       QCoreApplication::translate("ParamTableTransfer", "正在校验参数"));
    // The acknowledgement slot is cleared before each command, so an answer left over from an
    // earlier step cannot count as this one's.
    m_ack.clear();
    m_link.sendLongCommand(Command::VerifyTable, 0, 0);
    int polls = 0;
    WaitEnd end = pollForResult(Command::VerifyTable, AckResult::TableVerified,
                                m_pacing.timeout(kVerifyTimeoutMs), polls);
    // An abort ends the write silently, without a failure message to the pages.
    if (end == WaitEnd::Aborted)
        return;
    // A table the module did not confirm is never stored: that would make a bad table permanent.
    if (end != WaitEnd::Met) {
        m_link.postToPages(PageMessage::TableWrite, TableWriteEvent::CrcFailed,
                           QCoreApplication::translate("ParamTableTransfer", "CRC校验不通过"));
        return;
    }

    m_link.postToPages(PageMessage::TableWrite, TableWriteEvent::Storing,
                       QCoreApplication::translate("ParamTableTransfer", "开始存储用户参数"));
    m_ack.clear();
    m_link.sendLongCommand(Command::StoreTable, 0, 0);
    end =
        pollForResult(Command::StoreTable, AckResult::TableStored, m_pacing.timeout(kStoreTimeoutMs), polls);
    if (end == WaitEnd::Aborted)
        return;
    if (end != WaitEnd::Met) {
        m_link.postToPages(PageMessage::TableWrite, TableWriteEvent::StoreFailed,
                           QCoreApplication::translate("ParamTableTransfer", "参数写入flash失败"));
        return;
    }
    m_link.postToPages(PageMessage::TableWrite, TableWriteEvent::Done,
                       QCoreApplication::translate("ParamTableTransfer",
                                                   "发送参数完毕，写入flash成功，已通过CRC校验并保存完毕"));
}

// Each entry gets its own deadline, measured from before the pause that follows it, and its own
// resend budget.
bool ParamTableTransfer::sendEntries(const Entries& entries) {
    for (quint32 i = 0; i < quint32(kTableSize); ++i) {
        if (abortRequested())
            return false;
        m_ack.clear();
        m_link.sendLongCommand(Command::WriteTableEntry, entries[i], i);
        const qint64 start = nowMs();
        CommonFunctions::delayMs(m_pacing.pause(kEntryPauseMs));
        // With the reader detached, nothing else reads the port, so the acknowledgement is pulled
        // in here.
        m_link.pollPort();

        BoundedWait wait;
        wait.deadlineMs = start + m_pacing.timeout(kEntryAckTimeoutMs);
        wait.pauseMs = m_pacing.pause(kEntryPauseMs);
        // The module acknowledges an entry with its index as the result, so entry 7 is answered by
        // a result of 7.
        wait.met = [this, i] { return m_ack.answers(Command::WriteTableEntry, i); };
        wait.aborted = [this] { return abortRequested(); };
        // Each step polls first, then sends the entry again.
        wait.step = [this, &entries, i] {
            m_link.pollPort();
            m_link.sendLongCommand(Command::WriteTableEntry, entries[i], i);
        };
        wait.maxSteps = kMaxEntryResends;
        const WaitEnd end = waitUntil(wait);
        if (end == WaitEnd::Aborted)
            return false;
        if (end == WaitEnd::GaveUp) {
            m_link.postToPages(PageMessage::TableWrite, TableWriteEvent::Interrupted,
                               QCoreApplication::translate("ParamTableTransfer", "发送用户参数中断"));
            return false;
        }
        // An entry the device did not acknowledge in time is not reported: the next one goes.
        m_link.postToPages(PageMessage::TableWrite, TableWriteEvent::EntrySent,
                           QCoreApplication::translate("ParamTableTransfer", "已发送参数%1/127").arg(i));
    }
    return true;
}

// The polls count is shared with the caller and carries over from the verify to the store wait.
// The step only reads the port and does not resend the command.
WaitEnd ParamTableTransfer::pollForResult(quint16 command, quint32 result, qint64 timeoutMs, int& polls) {
    BoundedWait wait;
    wait.deadlineMs = nowMs() + timeoutMs;
    wait.pauseMs = m_pacing.pause(kPollPauseMs);
    wait.met = [this, command, result] { return m_ack.answers(command, result); };
    wait.aborted = [this] { return abortRequested(); };
    wait.step = [this] { m_link.pollPort(); };
    wait.maxSteps = kMaxPolls;
    return waitUntil(wait, polls);
}
