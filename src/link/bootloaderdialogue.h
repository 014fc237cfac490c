#pragma once

// The framed dialogue of the v2 bootloader: sync, get size, erase, program, image CRC, reboot.
// Written once over a BootTransport; each link keeps its own pauses, waits and resend rule in a
// DialogueStyle. The upgrade engine runs it for the serial, batch and CAN upgrades; anything in
// the link layer that flashes a module can run it the same way.

#include "boottransport.h"

#include "core/pacing.h"

#include <QByteArray>
#include <functional>

class QIODevice;

// Where the links differ. Every time is at full length; the dialogue's Pacing shortens it.
struct DialogueStyle {
    int commandPauseMs = 50;        // between the sync commands
    bool pauseBeforeCommand = true; // pause then send (serial), or send then pause (CAN)
    int syncWaitMs = 1000;
    int sizeWaitMs = 2000;
    int erasePauseMs = 2000;
    int eraseWaitMs = 30000;
    int blockPauseMs = 20;
    int blockWaitMs = 10000;
    int crcWaitMs = 1000;
    // The 101st resend of a block fails before it is sent (serial) or after, unread (CAN).
    bool resendLimitBeforeSend = true;

    // The module on the serial port.
    static DialogueStyle serialPort();
    // A module behind the USB-CAN adapter on the serial port: replies come through the adapter.
    static DialogueStyle busModule();
    // A module on a CAN channel of the PCAN adapter.
    static DialogueStyle canChannel();
};

class BootloaderDialogue {
public:
    enum Result { Ok = 0, Failed = -1, NoAnswer = -5, CrcMismatch = -22 };

    static constexpr int kBlockSize = 64;
    static constexpr int kMaxResends = 100;
    static constexpr int kCrcRequests = 10;
    static constexpr int kRebootCommands = 10;

    // stopped() is looked at in every wait: a cancel, or a link that failed. Pauses end the
    // process when the program is quitting.
    BootloaderDialogue(BootTransport& transport, const DialogueStyle& style, const Pacing& pacing,
                       std::function<bool()> stopped);

    // Three sync commands; Ok when the bootloader answers success.
    int sync();
    // The module's flash size, asked three times; Ok with *size set.
    int getSize(quint32* size);
    int erase();
    // Sends the file from its start in blocks of 64 bytes, each until acknowledged (with a sync
    // before each resend). blockDone(bytes sent so far) after each block. A stop ends it with Ok:
    // the caller looks at its own flags.
    int program(QIODevice& file, const std::function<void(qint64)>& blockDone);
    // The module's CRC over its flash, asked ten times; 0 when it did not answer.
    quint32 requestCrc();
    void reboot();

    // The 81-byte program-block frame for a block at offset.
    static QByteArray programBlockFrame(quint32 offset, const QByteArray& data);
    // A command of the dialogue: the 34-byte long command frame of this id, values zero.
    static QByteArray commandFrame(quint16 id);

private:
    void pause(int ms);
    // Sends the command `times` times, each with a pause before or after it, then waits for the
    // first result reply to them, and for the rest (bounded) so that a late one is not taken for
    // the answer to the next command.
    int askResult(quint16 id, int times, bool pauseFirst, int pauseMs, int waitMs);
    bool sendBlock(const QByteArray& frame, quint32 offset);

    BootTransport& m_transport;
    UpgradeReplySlots& m_slots;
    const DialogueStyle m_style;
    const Pacing m_pacing;
    const std::function<bool()> m_stopped;
};
