#pragma once

// The parameter table transfer: reading the device's 127-entry table and checking its CRC,
// and writing a whole table back entry by entry, then having the device verify and store it.
// Runs in the link worker's thread; reaches the link only through the narrow Link interface.

#include "core/ackslot.h"
#include "core/commonfunctions.h"
#include "core/pacing.h"

#include <QMap>
#include <QVariant>
#include <array>
#include <atomic>

class ParamTableTransfer {
public:
    // What the transfer needs of the link.
    class Link {
    public:
        // A long command with p1 and p3 as given (an entry's value and index), the rest 0.
        virtual void sendLongCommand(quint16 id, float p1, quint32 p3) = 0;
        // The same with all parameters 0, sent times times with a pause after each.
        virtual void sendLongCommands(quint16 id, int times, int pauseMs) = 0;
        // Reads and handles what the port holds, as the data-ready handler would.
        virtual void pollPort() = 0;
        virtual void postToPages(int id, const QVariant& var1, const QVariant& var2) = 0;
        // The write reads the port itself: the data-ready handler is off meanwhile.
        virtual void detachReader() = 0;
        virtual void attachReader() = 0;

    protected:
        ~Link() = default;
    };

    static constexpr int kTableSize = 127;
    // Entries 0..125 are the parameters; the last one holds their CRC as its bit pattern.
    static constexpr int kCrcEntry = kTableSize - 1;
    using Entries = std::array<float, kTableSize>;

    // abort: the write stops at its next check once it is set (by a caller in any thread).
    ParamTableTransfer(Link& link, const std::atomic<bool>& abort) : m_link(link), m_abort(abort) {}

    // Worker message 6: var1 the request type (anything unreadable means a read), var2 the
    // table of a write.
    void handleRequest(const QVariant& var1, const QVariant& var2);

    // Whether parameter messages are table entries now.
    bool isReading() const { return m_reading; }
    void takeEntry(float value, quint32 index);
    void stopReading() { m_reading = false; }
    void onAck(quint16 command, quint16 result) { m_ack.set(command, result); }
    // The CRC entry of the last table read on this link; false when none arrived.
    bool tableCrc(quint32* crc) const;

    // CRC of entries 0..125, each as its four little-endian bytes.
    static quint32 parametersCrc(const Entries& entries);
    // The table a write sends: the given values, 0.0 where one is missing, and the computed
    // CRC in the last entry whatever the values hold there.
    static Entries entriesToWrite(const QMap<int, float>& values);

private:
    void read();
    void write(const QMap<int, float>& values);
    void sendVerifyAndStore(const Entries& entries);
    // False when the write has to stop: aborted, or an entry was resent too often.
    bool sendEntries(const Entries& entries);
    // Polls the port until the device acknowledges with result, the time passes, the user
    // aborts or the poll budget, shared by verifying and storing, runs out.
    CommonFunctions::WaitEnd pollForResult(quint16 command, quint32 result, qint64 timeoutMs, int& polls);

    bool abortRequested() const { return m_abort; }

    Link& m_link;
    const std::atomic<bool>& m_abort;
    bool m_reading = false;
    QMap<quint32, float> m_table;
    AckSlot m_ack;
    // The pauses and time-outs of the write running now, read as it starts.
    Pacing m_pacing;
};
