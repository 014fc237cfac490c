#pragma once

// The typed records in which payloads travel inside the program. Wire records are packed,
// hold the payload bytes in wire order (little-endian) and are filled with memcpy.

#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <cstring>

#pragma pack(push, 1)

// Payload of message 2.
struct AhrsData {
    quint32 time_us = 0; // device time stamp; the status word in records built from CAN 370/374/378
    float pitch = 0;
    float roll = 0;
    float yaw = 0;
    float accX = 0;
    float accY = 0;
    float accZ = 0;
    float gyroX = 0;
    float gyroY = 0;
    float gyroZ = 0;
    float Temperature = 0;
};
static_assert(sizeof(AhrsData) == 44, "AhrsData is the 44-byte payload of message 2");

struct ArrayImuUnit {
    float accX, accY, accZ;
    float gyroX, gyroY, gyroZ;
    float temperature;
};
static_assert(sizeof(ArrayImuUnit) == 28, "one unit of the array record");

// Payload of message 1: 33 inertial units.
struct AhrsArrayData {
    static constexpr int kUnits = 33;
    quint32 head = 0;
    ArrayImuUnit units[kUnits] = {};
    quint32 tail = 0;
};
static_assert(sizeof(AhrsArrayData) == 932, "AhrsArrayData is the 932-byte payload of message 1");

// First 78 payload bytes of message 255.
struct VersionPayload {
    quint32 firmwareVersion = 0;
    quint32 hardwareVersion = 0;
    quint16 baseBoardVersion = 0;
    quint8 serialNumber[12] = {};
    quint32 boardCode = 0;
    quint8 reserved26[4] = {};
    quint8 master = 0; // non-zero master, 0 slave
    quint8 reserved31 = 0;
    quint8 configSectorFault = 0;
    quint8 calibSectorFault = 0;
    quint8 rest[44] = {};
};
static_assert(sizeof(VersionPayload) == 78, "VersionPayload is 78 bytes");

// First 214 payload bytes of message 31001.
struct FirmwareInfoPayload {
    quint32 line1 = 0;
    quint32 line2 = 0;
    quint32 boardCode = 0;
    quint32 line4[3] = {};
    char text1[20] = {};
    char text2[20] = {};
    char text3[144] = {};
    quint32 word208 = 0;
    quint16 word212 = 0;
};
static_assert(sizeof(FirmwareInfoPayload) == 214, "FirmwareInfoPayload is 214 bytes");

// First 51 payload bytes of message 34.
struct PeopleNavPayload {
    quint32 timeMs = 0;
    qint16 roll100 = 0;
    qint16 pitch100 = 0;
    qint16 yaw100 = 0;
    float pos[3] = {};
    float acc[3] = {};
    float gyro[3] = {};
    float temperature = 0;
    quint8 zupt = 0;
};
static_assert(sizeof(PeopleNavPayload) == 51, "PeopleNavPayload is 51 bytes");

// Built from messages 46774 and 46776; the parts the worker does not fill stay zero.
struct ArrayImuI2cPayloadCalibPublish {
    static constexpr int kMaxValues = 32;
    quint8 header[8] = {};
    quint32 word8 = 0;
    quint8 block12[16] = {};
    float f28 = 0, f32 = 0, f36 = 0;
    quint32 word40 = 0, word44 = 0, word48 = 0, word52 = 0;
    quint8 bytes56[5] = {};
    quint8 pad61[3] = {};
    quint8 bytes64[4] = {};
    quint16 half68 = 0, half70 = 0, half72 = 0, half74 = 0, half76 = 0;
    quint8 pad78[4] = {};
    quint8 byte82 = 0, byte83 = 0;
    quint32 word84 = 0;
    quint8 pad88[16] = {};
    quint32 word104 = 0, word108 = 0;
    quint8 block112[32] = {};
    quint8 unused144[4616 - 144] = {};
    quint16 values[kMaxValues] = {};
};
static_assert(sizeof(ArrayImuI2cPayloadCalibPublish) == 4680, "calibration record is 4680 bytes");

// Parameter values, in this order: index 3, 5, 8, 9, 10, 16, 17, 18, 21, 25, 31, (unused), 4.
struct ImuParamData {
    float values[13] = {};
};
static_assert(sizeof(ImuParamData) == 52, "thirteen parameter values");

// The 24-byte parameter block of a long command frame.
struct RecvOneParameterPayload {
    float p1 = 0;
    float p2 = 0;
    quint32 p3 = 0;
    quint32 p4 = 0;
    qint32 p5 = 0;
    qint32 p6 = 0;
};
static_assert(sizeof(RecvOneParameterPayload) == 24, "long command parameter block");

struct CmdAckPayload {
    quint16 ackId = 0;
    quint16 result = 0;
};
static_assert(sizeof(CmdAckPayload) == 4, "acknowledge payload");

// Records no live message carries; only their sizes are fixed.
struct ImuParamPayload {
    quint8 bytes[262] = {};
};
struct ImuTestParamUart {
    quint8 bytes[2436] = {};
};
struct RetestParamData {
    quint8 bytes[82437] = {};
};
static_assert(sizeof(ImuParamPayload) == 262 && sizeof(ImuTestParamUart) == 2436 &&
                  sizeof(RetestParamData) == 82437,
              "opaque record sizes");

// Upgrade progress report (page message 809).
struct UpgradeProcessInformation {
    quint32 finished = 0;
    quint32 remaining = 0;
    quint32 progress = 0;
    quint32 status = 0;
};
static_assert(sizeof(UpgradeProcessInformation) == 16, "four u32");

// The CAN message record of the adapter library.
struct TPCANMsg {
    quint32 ID = 0;
    quint8 MSGTYPE = 0;
    quint8 LEN = 0;
    quint8 DATA[8] = {};
};
static_assert(sizeof(TPCANMsg) == 14, "CAN message record");

#pragma pack(pop)

// Words the upgrade engine reads from replies: acknowledged offset (30013), CRC
// acknowledgement (30012), result and value (100).
struct UpgradeReplySlots {
    quint32 ackOffset = 0;
    quint32 crcAck = 0;
    quint32 result = 0;
    quint32 value = 0;
    // Result replies (100) received so far: tells a late answer to an earlier command from the
    // answer to the latest one.
    quint32 resultReplies = 0;
};

// A firmware upgrade job (worker message 7).
struct UpLoadData {
    quint32 upgradeMode = 0; // 0 batch, 1 serial, 2 compatible, 3 adapter bit rate, 4 CAN
    quint32 baudRate = 0;
    QString filePath;
    bool selfUpgradeAdapter = false;
    quint16 pcanChannel = 0;
    quint32 canTxId = 0;
    quint16 pcanBaudCode = 0;
    quint32 canRxId = 0;
    quint32 expectedCrc = 0;
};

enum ParamTableReqType { ReadParamTable = 0, WriteParamTable = 1, SendCommand15Twice = 2 };

enum SerialState {
    SerialOpened = 0,
    SerialOpenFailed = 1,
    SerialClosed = 2,
    CanOpened = 3,
    PortBusy = 4, // not reported by the link worker; the CAN panel still answers it
    CanClosed = 5,
    CanOpenFailed = 6,
    CanLost = 7 // the adapter or bus went away under an open link; the link closed
};

Q_DECLARE_METATYPE(AhrsData)
Q_DECLARE_METATYPE(AhrsArrayData)
Q_DECLARE_METATYPE(VersionPayload)
Q_DECLARE_METATYPE(FirmwareInfoPayload)
Q_DECLARE_METATYPE(PeopleNavPayload)
Q_DECLARE_METATYPE(ArrayImuI2cPayloadCalibPublish)
Q_DECLARE_METATYPE(ImuParamData)
Q_DECLARE_METATYPE(RecvOneParameterPayload)
Q_DECLARE_METATYPE(CmdAckPayload)
Q_DECLARE_METATYPE(ImuParamPayload)
Q_DECLARE_METATYPE(ImuTestParamUart)
Q_DECLARE_METATYPE(RetestParamData)
Q_DECLARE_METATYPE(UpgradeProcessInformation)
Q_DECLARE_METATYPE(TPCANMsg)
Q_DECLARE_METATYPE(UpLoadData)
Q_DECLARE_METATYPE(ParamTableReqType)
Q_DECLARE_METATYPE(SerialState)

// Copies the first sizeof(Record) bytes of a payload into a record; a shorter payload
// leaves the rest zero.
template <typename Record> Record recordFromBytes(const quint8* data, quint32 length) {
    Record record{};
    const quint32 n = length < sizeof(Record) ? length : quint32(sizeof(Record));
    std::memcpy(static_cast<void*>(&record), data, n);
    return record;
}
