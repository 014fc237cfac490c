#pragma once

// The module's bootloaders on the serial side, entered from the application. The v2 one
// announces "<type>_UPLOADER" until it hears its magic string, then speaks the framed dialogue;
// the v1 one waits for "BLD_OHTWZ_XDNUGF" and speaks the raw byte dialogue. Both keep a flash
// image that they decipher as blocks arrive and answer the image CRC from, as the module does.

#include "core/frameparser.h"
#include "simoptions.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class SimBootloader : public QObject {
    Q_OBJECT
public:
    explicit SimBootloader(const SimOptions& options, QObject* parent = nullptr);

    // Starts the bootloader the options choose, with its flash as it was.
    void enter();
    // Starts the framed dialogue at once, as a module on a CAN bus does after the batch magic.
    void enterFramed();
    bool isActive() const { return m_state != State::Off; }
    void feed(const QByteArray& bytes);

    // The whole flash: programmed bytes, then 0xFF.
    const QByteArray& flash() const { return m_flash; }
    // Zero bytes received right before the last v1 sync command.
    int zerosBeforeLastSync() const { return m_zerosBeforeSync; }
    int erases() const { return m_erases; }

Q_SIGNALS:
    // Bytes for the host.
    void reply(const QByteArray& bytes);
    // The host rebooted the module: the application runs again.
    void rebooted();
    // As many program blocks arrived as the options' unplug count: the link is pulled mid-flash.
    void unplugDue();

private:
    enum class State { Off, WaitingMagic, Framed, Raw };
    enum class RawStep { Command, End, SizeArgument, BlockEnd, BlockLength, BlockData, BlockCrc, BlockClose };

    void announce();
    void takeMagic(const QByteArray& bytes);
    void onFrame(quint16 id, const quint8* payload, quint32 length);
    void onRawByte(quint8 byte);
    void onRawCommand(quint8 command);
    void reboot();

    void bootReply(quint32 result, quint32 value);
    bool erase();
    // Deciphers the stored bytes of one block into the flash at offset.
    void program(quint32 offset, const QByteArray& stored);
    quint32 flashCrc() const;
    // Withholds the first block acknowledgements the options ask for.
    bool withholdAck();

    const SimOptions m_options;
    int m_blocksProgrammed = 0;
    const QByteArray m_key;
    const QByteArray m_magic;
    State m_state = State::Off;
    QTimer m_announceTimer;
    QByteArray m_magicTail;
    FrameParser m_parser{0x55, 0xAA};
    QByteArray m_flash;
    int m_erasesFailed = 0;
    int m_erases = 0;
    int m_acksWithheld = 0;
    qint64 m_nextSyncReplyMs = 0; // on m_clock, for spaced sync answers
    QElapsedTimer m_clock;

    // v1 raw dialogue.
    RawStep m_rawStep = RawStep::Command;
    quint8 m_rawCommand = 0;
    int m_zeroRun = 0;
    int m_zerosBeforeSync = -1;
    quint8 m_blockEnd = 0;
    int m_blockLength = 0;
    QByteArray m_blockData;
    bool m_blockCrcOk = false;
    quint32 m_writeOffset = 0;
};
