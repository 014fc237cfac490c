#pragma once

// The bootloader upgrade engine: carries a firmware file into the module's bootloader,
// erases and programs its flash, checks the result by CRC and reboots it. One object per
// run, built and run by the protocol worker in its own thread, which it blocks meanwhile.
// Each link brings the module's bootloader into sync its own way; the flash itself is one
// FlashRun for all of them. Everything the page hears travels as page messages 809
// (UpgradeProcessInformation, text).

#include "bootloaderdialogue.h"
#include "boottransport.h"
#include "canboottransport.h"
#include "flashcontrol.h"
#include "flashrun.h"

#include "core/busidreplyparser.h"
#include "core/firmwareimage.h"
#include "core/frames.h"
#include "core/pacing.h"
#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "core/syncstringdetector.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QVector>

class UpgradeEngine : public QObject, private BootTransport {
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
        // Why the port can no longer carry the run (closed, adapter pulled); empty while it can.
        virtual QString linkError() = 0;
        // The link's own record, whose byte counters a CAN run adds to.
        virtual LinkContext* linkContext() = 0;

    protected:
        ~Link() = default;
    };

    // Result codes of the steps and runs; a cancelled run ends with Cancelled on every link.
    enum Result {
        Ok = 0,
        Failed = -1,
        FileProblem = -2,
        NoAnswer = -5,
        CrcMismatch = -22,
        Cancelled = -125,
        TimedOut = -138
    };

    // control: the run's cancel and batch answer, shared with the one who started it. Pauses
    // and time-outs run at the pacing's length: full length unless a test shortens them.
    UpgradeEngine(const UpLoadData& request, Link& link, FlashControlPtr control,
                  const Pacing& pacing = Pacing::fromEnvironment());

    // Runs the request's mode to its end; the result is for the log, the page has its report.
    int run();

private:
    // The two runs of the serial port (upgradeengineserial.cpp, upgradeenginecompat.cpp).
    int upload_talon();
    int upgradeCompatible();

    // The runs through a USB-CAN adapter on the serial port: every module on its CAN bus, and
    // the adapter's own CAN bit rate (upgradeenginebatch.cpp).
    int batchUpgrade();
    int batchUpgradeModules();
    int upgradeBusModule(BootloaderDialogue& dialogue, int index, quint32 busId, quint32 expectedCrc);
    // Asks the pages whether the modules found are right; Ok for yes, else the ending reported.
    int confirmModuleCount();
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
    // A cancel, or a link that can no longer carry the run (noted for the report).
    bool cancelled();

    // Reports to the page.
    void progressReport(quint32 percent, const QString& text);
    void statusReport(quint32 status, const QString& text = QString());
    // A cancel report, or a failure report naming the link's fault when the link failed; the
    // run's result.
    int cancelReport();
    void failureReport(const QString& text) { statusReport(UpgradeStatus::Failed, text); }
    quint32 transferProgress() const;

    // Serial reads.
    int readByte(int timeoutMs);
    // n bytes, each with 1000 ms; empty after a time-out or cancel (a cancel is reported).
    QByteArray readBytes(int n, int timeoutMs = 1000);
    void drainInput();
    // Time-outs at full length; the ...For forms take them already paced.
    void serialScan(int timeoutMs);
    void serialScanFor(qint64 timeoutMs);
    void batchScan(int timeoutMs);
    void batchScanFor(qint64 timeoutMs);
    void feedDetector(const QByteArray& chunk);

    // The framed dialogue of the v2 bootloader, over the serial port (modes 0 and 1) or the CAN
    // channel (mode 4).
    BootloaderDialogue serialDialogue();
    // One module's erase, transfer, CRC check and reboot; the progress reports go over the bytes
    // of the whole run.
    FlashRun::Ending flash(BootloaderDialogue& dialogue, const FlashRun::Texts& texts,
                           const std::function<std::optional<quint32>()>& expectedCrc, bool reboot);
    // The image CRC the serial module's flash must show: over the image padded to its flash size.
    std::optional<quint32> imageCrcForFlash(BootloaderDialogue& dialogue);
    // The failure report of an ending that is neither flashed nor cancelled; the run's result.
    int failedEnding(FlashRun::Ending ending, const QString& text);

    // The serial port as the dialogue's transport: scans until the reply is in.
    void send(const QByteArray& bytes) override;
    void collect(qint64 timeoutMs, const std::function<bool()>& done) override;
    UpgradeReplySlots& replySlots() override { return m_slots; }

    // The raw dialogue of the v1 bootloader.
    int syncV1();
    int programV1();
    int verifyV1();
    // Sends the bytes and reads the 0x12 0x10 answer.
    int exchangeV1(const QByteArray& bytes, int timeoutMs);

    // The run over the PCAN adapter (upgradeenginepcan.cpp).
    int upgradePcan();
    int upgradePcanModule();
    void switchCanIdentifiers();
    // Sends bytes in CAN frames of 8 with the run's identifier, count times with a pause after each.
    void canRepeat(const QByteArray& bytes, int count, int pauseMs);

    // Refuses a firmware file that cannot be an image before anything reaches the module; the
    // failure report names the cause.
    bool firmwareAcceptable();
    int enterBootloader();
    // Opens the request's firmware file: Ok, or FileProblem with the failure reported.
    int openFirmware();
    // The file's image in memory, deciphered; never written anywhere.
    QByteArray plainImage();

    UpLoadData m_request;
    Link& m_link;
    const FlashControlPtr m_control;
    const Pacing m_pacing;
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

    // Why the link failed during the run; empty while it is sound.
    QString m_linkError;
    // The PCAN run's channel.
    CanBootTransport m_can;
};
