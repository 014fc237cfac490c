#pragma once

// The protocol's numbers, named once. The host, dazirarav-cli, module-sim and the tests all
// use these names; the values are what the module, the pages and recorded files rely on.
// Each group is an unscoped enum inside a namespace so the names read as
// PageMessage::AhrsRecord and still pass as the int or u16 the hubs and frames carry.

#include <QtGlobal>

// What the link and the panels tell the pages through the receive hub.
namespace PageMessage {
enum Id : int {
    Version = 2,            // VersionPayload
    SerialNumber = 3,       // the serial-number text of the version panel
    LinkClosed = 100,       // a panel closed its link (for the main window)
    AhrsRecord = 802,       // AhrsData
    PagesLinkClosed = 803,  // the link closed: pages stop recording
    ParamSet = 804,         // ImuParamData, the collected user parameters
    ArrayRecord = 805,      // AhrsArrayData
    TableRead = 806,        // parameter table read events (TableReadEvent)
    TableWrite = 807,       // parameter table write events (TableWriteEvent)
    ParamPageBytes = 808,   // received bytes, while the parameter page is shown
    UpgradeProgress = 809,  // UpgradeProcessInformation
    BatchConfirm = 810,     // the batch upgrade asks the user to go on
    FirmwareInfo = 811,     // FirmwareInfoPayload
    UpgradeFinished = 812,  // the upgrade page's run ended
    CalibRecord = 814,      // ArrayImuI2cPayloadCalibPublish
    AhrsRecordRepeat = 815, // AhrsData again, after 802
    ReceivedBytes = 817,    // the bytes of every serial read
    PedestrianRecord = 818, // PeopleNavPayload
    RecordingFailed = 819,  // var1: the worker message id of the recording, var2: the text for the user
    BatchModules =
        830, // a batch upgrade's bus IDs (QVariantList of uint) and whether each was upgraded (of bool)
    CompareParamBackup = 831, // var1: the parameter table saved before an upgrade, to compare and restore
};
} // namespace PageMessage

// Codes (var1) of the parameter table read events.
namespace TableReadEvent {
enum Code : int { Progress = 2, CrcFailed = 4, CrcPassed = 5, Table = 9 };
}

// Codes (var1) of the parameter table write events.
namespace TableWriteEvent {
enum Code : int {
    Interrupted = 0,
    EntrySent = 1,
    Verifying = 3,
    CrcFailed = 4,
    Storing = 6,
    StoreFailed = 7,
    Done = 8,
};
}

// Page requests to the protocol worker through the send hub.
namespace WorkerMessage {
enum Id : int {
    ReadParams = 0,    // get the six named parameters
    WriteParams = 1,   // ImuParamData: set them and store to flash
    SendCommand = 2,   // RecvOneParameterPayload and a command id: one long command
    AhrsCommands = 3,  // raw long-command lists, one id per sending page
    MainRecording = 4, // the AHRS page's recording file on or off
    ConfigCommands = 5,
    ParamTable = 6, // ParamTableReqType, and the table for a write
    Upgrade = 7,    // UpLoadData
    FirmwareCommands = 9,
    SendBytes = 10,          // QByteArray to the serial port
    AssistantRecording = 11, // the serial assistant's raw recording on or off
    PedestrianCommands = 12,
    PedestrianRecording = 14,
    Imu33Commands = 15,
    Imu33Recording = 16,
    StoreParams = 17, // store to flash, 10 s
};
}

// Messages of the module (frames AA 55).
namespace DeviceMessage {
enum Id : quint16 {
    ArrayData = 1,
    AhrsData = 2,
    RecordedAhrsMag = 3, // AHRS data with the magnetometer; in recorded files only
    PedestrianData = 34,
    BootReply = 100, // bootloader: result, value
    Version = 255,
    RecordedGpsUwb = 0x0109, // GPS and UWB; in recorded files only
    Parameter = 30000,       // one parameter or table entry: value, index
    BootCrcAck = 30012,
    Ack = 30013, // acknowledged id, result, offset
    FirmwareInfo = 31001,
    CalibPublish = 46774,
    CalibPublishAlt = 46776,
};
}

// Long commands of the host (frames 55 AA).
namespace Command {
enum Id : quint16 {
    Version = 1,
    SetMode = 3,
    StoreParams = 5,
    GetParameter = 6,
    SetParameter = 14,
    Command15 = 15, // parameter table request type 2
    ReadTable = 30000,
    WriteTableEntry = 30004,
    StoreTable = 30009,
    VerifyTable = 30011,
    Ack = 30013, // the host acknowledges a parameter message
    FirmwareInfo = 31000,
};
}

// Acknowledge results that end a wait, beside the parameter indexes themselves.
namespace AckResult {
enum Value : quint16 { ParamsStored = 1, TableVerified = 100, TableStored = 300 };
}

// Mode values of command 3.
namespace StreamMode {
enum Value : int { Ahrs = 1, Array = 2, Pedestrian = 8, CommandMode = 100 };
}

// States of the receive state machines (the live parser and the recorded-file decoder).
namespace ParseState {
enum Value : quint8 {
    Sync1 = 0,
    Sync2 = 1,
    IdLow = 2,
    IdHigh = 3,
    LengthLow = 4,
    LengthHigh = 5,
    Payload = 6,
    Crc0 = 7,
    Crc1 = 8,
    Crc2 = 9,
    Crc3 = 10,
};
}

// Commands of the module's v2 bootloader (long commands, framed dialogue).
namespace BootCommand {
enum Id : quint16 {
    Sync = 0x21,
    GetSize = 0x22,
    Erase = 0x23,
    ProgramBlock = 0x27, // 71-byte payload: 64 data bytes, u32 offset, u16 length, 0
    GetCrc = 0x29,
    Reboot = 0x30,
    EnterBootloader = 0x78, // from the application, with the unlock pattern
    BusIdQuery = 0xC0,
    BatchAnnounce = 0x88BB,
};
// The result word of a bootloader reply (message 100) that means success.
constexpr quint32 kSuccess = 16;
} // namespace BootCommand

// Bytes of the module's v1 bootloader (raw dialogue at 256000 baud).
namespace V1Boot {
enum Byte : quint8 {
    Version = 0x31,
    Sync = 0x21,
    Erase = 0x23,
    Program = 0x27,
    GetSize = 0x22,
    GetSizeArgument = 0x04,
    GetCrc = 0x29,
    Reboot = 0x30,
    End = 0x20,
    InSync = 0x12,
    Ok = 0x10,
};
constexpr int kSyncZeros = 134; // zero bytes before the sync command
constexpr int kBlockSize = 128;
} // namespace V1Boot

// Kinds of firmware upgrade run (UpLoadData::upgradeMode).
namespace UpgradeMode {
enum Value : quint32 { Batch = 0, Serial = 1, Compatible = 2, AdapterBitRate = 3, Pcan = 4 };
}

// UpgradeProcessInformation::status.
namespace UpgradeStatus {
enum Value : quint32 { Running = 0, Cancelled = 1, Failed = 2 };
}
