#pragma once

// The bootloader upgrade engine: carries a firmware file into the module's bootloader,
// erases and programs its flash, checks the result by CRC and reboots it. One object per
// run, built and run by the protocol worker in its own thread, which it blocks meanwhile.
// Everything the page hears travels as page messages 809 (UpgradeProcessInformation, text).

#include "core/busidreplyparser.h"
#include "core/firmwareimage.h"
#include "core/frameparser.h"
#include "core/frames.h"
#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "core/syncstringdetector.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QVector>

class UpdataSoftware : public QObject {
public:
    // What the engine uses of the link worker; every call runs in the worker's thread.
    class Link {
    public:
        virtual void sendBytes(const QByteArray& bytes) = 0;
        // A long command frame (34 bytes) on the link's transport.
        virtual void sendLongFrame(const QByteArray& frame) = 0;
        virtual void sendUserConfig(quint8 cmd, float param) = 0;
        // Waits up to ms for bytes to arrive; true when some are waiting to be read.
        virtual bool waitForBytes(int ms) = 0;
        virtual qint64 bytesAvailable() = 0;
        virtual QByteArray readBytes(qint64 max) = 0;
        // The worker's frame parser: bytes in, replies land in the reply slots.
        virtual void parseBytes(const QByteArray& bytes) = 0;
        virtual quint32 pendingFrameLength() = 0;
        virtual void resetParser() = 0;
        virtual UpgradeReplySlots* replySlots() = 0;
        virtual void setBaudRate(qint32 baud) = 0;
        virtual void restartTimers() = 0;
        // Closes the port and opens it again at this baud (8N1, no flow control).
        virtual bool reopen(qint32 baud) = 0;
        // Closes the port; the connection panels hear of it.
        virtual void closePort() = 0;

    protected:
        ~Link() = default;
    };

    // Result codes of the steps and runs.
    enum Result { Ok = 0, Failed = -1, FileProblem = -2, NoAnswer = -5, CrcMismatch = -22, TimedOut = -138 };

    UpdataSoftware(const UpLoadData& request, Link& link);

    // Runs the request's mode to its end; the result is for the log, the page has its report.
    int run();

private:
    static constexpr int kBlockSize = 64;
    static constexpr quint32 kNoOffset = 1000000;
    static constexpr int kMaxResends = 100;
    static constexpr int kAttempts = 3;

    // The two runs of the serial port.
    int upload_talon();
    int upgradeCompatible();

    // The runs through a USB-CAN adapter on the serial port: every module on its CAN bus, and
    // the adapter's own CAN bit rate.
    int batchUpgrade();
    int batchUpgradeModules();
    int upgradeBusModule(int index, quint32 busId, quint32 expectedCrc);
    int setAdapterBitRate();
    // Points the adapter's CAN frames at this bus ID; repeats until the adapter confirms.
    void setAdapterSendId(quint32 id);
    void discoverBus();
    // Sends the text and scans the answer into m_talonCanUploadRev.
    void adapterExchange(const QByteArray& text);
    bool addBusId(quint32 id);
    // Tells the pages the bus IDs found and which modules carry the new image so far.
    void reportBusModules();

    // Pauses: a delay keeps the thread's events going, a sleep blocks it. Both end the process
    // when the program is quitting.
    void delay(int ms);
    void sleep(int ms);
    bool cancelled() const;

    // Reports to the page.
    void progressReport(quint32 percent, const QString& text);
    void statusReport(quint32 status, const QString& text = QString());
    void cancelReport() { statusReport(UpgradeStatus::Cancelled); }
    void failureReport(const QString& text = QString()) { statusReport(UpgradeStatus::Failed, text); }
    quint32 transferProgress() const;

    // Serial reads.
    int readByte(int timeoutMs);
    // n bytes, each with 1000 ms; empty after a time-out or cancel (a cancel is reported).
    QByteArray readBytes(int n, int timeoutMs = 1000);
    void drainInput();
    void serialScan(int timeoutMs);
    void batchScan(int timeoutMs);
    void feedDetector(const QByteArray& chunk);

    // The framed dialogue of the v2 bootloader.
    void sendCommand(quint16 id);
    int replyWait(int timeoutMs);
    int sync();
    int getSize();
    int erase();
    void reboot();
    int program();
    int verify();

    // The raw dialogue of the v1 bootloader.
    int syncV1();
    int programV1();
    int verifyV1();
    // Sends the bytes and reads the 0x12 0x10 answer.
    int exchangeV1(const QByteArray& bytes, int timeoutMs);

    // The 81-byte program-block frame of the framed dialogue for a block at offset.
    static QByteArray programBlockFrame(quint32 offset, const QByteArray& data);

    // The run over the PCAN adapter (updatasoftwarepcan.cpp): the framed dialogue in CAN frames
    // on the request's channel, read back by the engine's own parser into its own reply slots.
    int upgradePcan();
    void switchCanIdentifiers();
    // Cut into frames of 8 data bytes with the extended identifier m_canTxId.
    void canSend(const QByteArray& bytes);
    void canSendCommand(quint16 id);
    // Reads the channel's queue until it is empty; frames from m_canRxId feed the parser.
    void canDrain();
    int canSync();
    int canErase();
    int canProgram();
    int canVerify();

    int enterBootloader();
    bool openFirmware();
    // The file's image in memory, deciphered; never written anywhere.
    QByteArray plainImage();

    UpLoadData m_request;
    Link& m_link;
    UpgradeReplySlots& m_slots;
    QFile m_file;
    SyncStringDetector m_detector;
    FirmwareImage::BootloadersSeen m_seen;
    bool m_firstDetectionLogged = false;
    bool m_quiet = false;
    QString m_talonCanUploadRev;
    quint32 m_modulesFound = 0;
    BusIdReplyParser m_busIdParser;
    QVector<quint32> m_busIds; // at most kMaxBusIds, each once
    QVector<bool> m_busUpgraded;
    // Bytes of the modules done before the current transfer (mode 0 sums them over the bus).
    qint64 m_bytesOfEarlierModules = 0;
    quint32 m_finished = 0;
    qint64 m_bytesSent = 0;
    qint64 m_bytesTotal = 0;
    UpgradeProcessInformation m_report;

    // The PCAN run's identifiers (the switch changes them), reply parser and reply slots.
    quint32 m_canTxId = 0;
    quint32 m_canRxId = 0;
    FrameParser m_canParser{frames::kDeviceSync1, frames::kDeviceSync2};
    UpgradeReplySlots m_canSlots;
};
