#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>

// Everything the simulated module can be told, the same as its command line.
struct SimOptions {
    enum class Stream { Ahrs, Array, Pedestrian, Off };

    // Transports.
    bool serial = false;
    quint32 baud = 0; // line rate the serial output is paced to; 0: not paced
    bool can = false;
    QString canInterface = QStringLiteral("can0");
    quint32 canHostId = 100; // identifier the host transmits on
    bool canRaw = false;     // stream as 370/374/378 instead of 101..105

    // Behaviour.
    int rateHz = 100;
    Stream stream = Stream::Ahrs; // what streams from the start
    bool calib = false;           // publish a calibration record (46774) every second
    // Milliseconds after each flash save (command 5) at which the serial side announces
    // "HC32_UPLOADER", as the bootloader of a module powered up next does; -1: never.
    int announceUploaderMs = -1;
    // A module at rest on a level bench instead of the slow rotation: gravity on z, these
    // gyro biases (deg/s), white noise of these standard deviations per axis (deg/s, g) and
    // this temperature (°C), so a station's self-test can be made to pass or fail each limit.
    bool staticMode = false;
    std::array<double, 3> gyroBias = {0, 0, 0};
    std::array<double, 3> gyroNoise = {0, 0, 0};
    std::array<double, 3> accNoise = {0, 0, 0};
    double temperature = 25;
    // The sensor's own errors at rest, which the calibration entries of the table are there to
    // cancel: accelerometer bias (g) and the roll and pitch (deg) of a bench plate that is not level.
    std::array<double, 3> accBias = {0, 0, 0};
    std::array<double, 2> mount = {0, 0};
    // At rest on each of these faces in turn (the face pointing up, "+Z" to "-Y"), this many seconds
    // each, with a short turn between them; 0: no faces.
    double positionSeconds = 0;
    QStringList faces = {"+Z", "-Z", "+X", "-X", "+Y", "-Y"};
    // A firmware that keeps applying its start-up calibration entries whatever is written.
    bool ignoreCalibration = false;
    bool atRest() const { return staticMode || positionSeconds > 0; }

    // Identity reported by the version message.
    quint32 firmwareVersion = 1030;
    quint32 hardwareVersion = 3;
    quint16 baseBoardVersion = 612;
    QByteArray serialNumber = QByteArray::fromHex("0123456789abcdef01234567"); // 12 bytes
    QByteArray boardCode = QByteArrayLiteral("SIMU");                          // 4 characters
    bool master = true;
    quint8 configFault = 0;
    quint8 calibFault = 0;

    // Faults.
    double dropProbability = 0;    // per frame
    double corruptProbability = 0; // per frame
    QSet<quint16> noAck;           // commands never acknowledged
    int ackDelayMs = 0;
    bool badTableCrc = false;
    int spoiltTableAnswers = 0;       // the first N table answers (one per request) carry a wrong CRC
    bool forgetTableWrites = false;   // acknowledge table entries without keeping them
    bool resetTableOnUpgrade = false; // the table returns to its defaults after a bootloader run
    double unplugAfterSeconds = 0;    // 0: never
    int unplugAfterBlocks = 0;        // close the pseudo-terminal after this many program blocks; 0: never
    int unplugOnCommand = -1; // leave the link this command arrives on, before answering it; -1: never
    int nanEvery = 0;         // every Nth streamed sample's gyro X is NaN; 0: never

    // Bootloaders, entered by the enter-bootloader command with its unlock pattern, by the
    // legacy reset frames, or at start.
    enum class Bootloader { V2, V1 };
    Bootloader bootloader = Bootloader::V2;
    QByteArray uploaderType = QByteArrayLiteral("HC32"); // v2 announces "<type>_UPLOADER"
    bool bootloaderAtStart = false;
    quint32 flashSize = 0x3C000;
    QByteArray firmwareKey;    // 32 bytes; empty: the program's development key
    int withheldBlockAcks = 0; // the first N block acknowledgements are not sent
    bool wrongCrc = false;     // the image CRC is answered wrong
    int eraseFailures = 0;     // the first N erases fail
    bool neverSync = false;    // sync commands are never answered
    // Sync commands are answered one after the other, this many ms apart (a slow line): the
    // answers to a burst of syncs are still arriving after the first. 0: at once.
    int syncReplySpacingMs = 0;
    int eraseMs = 0; // the erase is answered this many ms after the command, as flash takes its time

    // USB-CAN adapter: the serial side is an adapter with a CAN bus of modules behind it, each
    // with its own bootloader and flash.
    bool adapter = false;
    QList<quint32> busIds = {11, 12, 13};
    quint32 adapterBitRate = 500000; // the adapter's CAN bit rate
    QSet<quint32> busEraseFailing;   // modules whose every erase fails
    QSet<quint32> busWrongCrc;       // modules that answer a wrong image CRC
    QSet<quint32> busSilent;         // modules found on the bus whose bootloader never syncs
    bool busBadSumReply = false;     // each bus-ID query also gets a reply with a wrong sum
    bool busDuplicateReply = false;  // the first module answers each bus-ID query twice
    int busExtraIds = 0;             // further IDs that answer only the bus-ID query

    // Diagnostics.
    bool traceCommands = false; // announce every command received
    QString sentLogPath;        // what became of every serial stream frame (SentLog); empty: none
};
