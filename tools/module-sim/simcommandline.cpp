/*
 * Declares every command-line option of the simulator and turns a parsed command line into
 * SimOptions. The constructor registers the options with a QCommandLineParser. parse() reads them
 * back, checks ranges and combinations, and fills m_options. Numeric options go through two
 * helpers that keep only the first error and let reading continue, and the result is tested at two
 * checkpoints. Text and list checks return at once through fail(). Options that only make sense
 * together are checked after both sides are stored.
 */
#include "simcommandline.h"

#include "core/firmwarekey.h"
#include "motionmodel.h"

#include <QRegularExpression>

namespace {

// Text shown by --help, ahead of the option list.
const QString kDescription =
    QStringLiteral("A software sensor module that speaks the module's wire protocol.\n"
                   "\n"
                   "With --serial it serves a pseudo-terminal and prints \"serial: <device path>\" first;\n"
                   "with --can it joins the virtualcan bus and prints \"can: virtualcan <interface>\" once\n"
                   "joined. It answers long commands: 1 version, 3 stream mode (1 AHRS, 2 array,\n"
                   "8 pedestrian, 100 off), 5 store, 6 get and 14 set a parameter, 30000 read, 30004 write,\n"
                   "30011 verify and 30009 store the parameter table, 15 restore the parameter defaults,\n"
                   "31000 firmware information, 0x78 enter the bootloader (see --bootloader).\n"
                   "The serial text \"AT+PDRRESET\" with CR LF restarts the pedestrian walk at the origin.\n"
                   "On CAN the measurement stream travels as data messages 101..105; other messages are\n"
                   "cut into 8-byte pieces on CAN id 200. SIGINT or SIGTERM stop it.");

} // namespace

// Options given a fourth entry have a default value that parse() reads even when the option is
// absent. Options without one read as empty when absent, so parse() checks isSet before converting
// them.
SimCommandLine::SimCommandLine() {
    m_parser.setApplicationDescription(kDescription);
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOptions({
        {"serial", "Serve the serial side on a new pseudo-terminal."},
        {"baud",
         "Serial line rate: pace output to <N> bit/s (10 bits a byte) and understand only a host set to "
         "<N>. Without it the pseudo-terminal has no line rate: unpaced, any host rate.",
         "N"},
        {"can", "Join the virtual CAN bus."},
        {"can-interface",
         "Virtual CAN interface to join: can0 (default) or can1, or tcp://127.0.0.1:PORT/canN for a bus "
         "of its own on another port.",
         "NAME", "can0"},
        {"can-id", "CAN identifier the host transmits on (default 100).", "ID", "100"},
        {"can-raw", "Stream on CAN as raw messages 370/374/378 instead of 101..105."},
        {"rate", "Measurement rate, 1..1000 Hz (default 100).", "HZ", "100"},
        {"array", "Start with the 33-unit array stream (message 1) instead of AHRS (2)."},
        {"pedestrian", "Start with the pedestrian stream (message 34) instead of AHRS (2)."},
        {"no-stream", "Start in command mode, with no stream until command 3 asks for one."},
        {"calib", "Publish a calibration record (message 46774) every second."},
        {"announce-uploader",
         "<MS> milliseconds after each flash save (command 5), write \"HC32_UPLOADER\" on the serial side, "
         "as the next module's bootloader does when it is powered up.",
         "MS"},
        {"firmware", "Firmware version in the version message (default 1030).", "N", "1030"},
        {"hardware", "Hardware version in the version message (default 3).", "N", "3"},
        {"board", "Base-board version in the version message (default 612).", "N", "612"},
        {"board-code", "Four-letter board code in the version message (default SIMU).", "TEXT", "SIMU"},
        {"serial-number", "Serial number, 24 hex digits (default 0123456789abcdef01234567).", "HEX",
         "0123456789abcdef01234567"},
        {"slave", "Report a slave module (master by default)."},
        {"config-fault", "Configuration-sector fault code, 0..255 (default 0).", "N", "0"},
        {"calib-fault", "Calibration-sector fault code, 0..255 (default 0).", "N", "0"},
        {"drop", "Lose each outgoing frame or CAN message with probability <P> (0..1).", "P", "0"},
        {"corrupt", "Flip one bit of each outgoing frame or CAN message with probability <P> (0..1).", "P",
         "0"},
        {"no-ack", "Never acknowledge command <ID>; may be given more than once.", "ID"},
        {"ack-delay", "Send acknowledges (and what follows them) <MS> milliseconds late.", "MS", "0"},
        {"bad-table-crc", "Report a wrong parameter table CRC and never confirm a table check (30011)."},
        {"spoil-table-answers",
         "Answer the first <N> parameter table requests (30000) with a wrong CRC, as a line that damaged "
         "them.",
         "N", "0"},
        {"forget-table-writes",
         "Acknowledge parameter table entries (30004) without keeping them, as a module whose flash fails."},
        {"reset-table-on-upgrade",
         "The parameter table returns to its start-up values when the bootloader reboots the module, as a "
         "firmware that does not keep the user's parameters."},
        {"unplug-after", "Close the pseudo-terminal after <S> seconds, as a pulled adapter.", "S"},
        {"unplug-after-blocks",
         "Close the pseudo-terminal when the bootloader has received <N> program blocks, as an adapter "
         "pulled mid-flash.",
         "N"},
        {"unplug-on-command",
         "Leave the link (close the pseudo-terminal, leave the CAN bus) when command <ID> arrives on it, "
         "before answering it, as an adapter pulled at that step.",
         "ID"},
        {"nan-every", "Stream every <N>th sample with a gyro X that is not a number, as a faulty sensor.",
         "N"},
        {"static", "Stream a module at rest on a level bench (gravity on z, no rotation) instead of the slow "
                   "rotation; see --gyro-bias, --gyro-noise, --acc-noise and --temperature."},
        {"gyro-bias",
         "With --static or --positions: the gyro's own bias per axis in deg/s, X,Y,Z (default 0,0,0); the "
         "stream shows it less the GYRO_BIAS entries (8-10), as it shows the accelerometer less ACCEL_BIAS "
         "(34-36) and roll and pitch less INSTALL_ERR_ALPHA and BEAT (16, 17).",
         "X,Y,Z"},
        {"gyro-noise", "With --static: gyro noise (standard deviation) per axis in deg/s, X,Y,Z.", "X,Y,Z"},
        {"acc-noise", "With --static: accelerometer noise (standard deviation) per axis in g, X,Y,Z.",
         "X,Y,Z"},
        {"temperature", "With --static: the temperature reported, in °C (default 25).", "C"},
        {"acc-bias", "With --static or --positions: accelerometer bias per axis in g, X,Y,Z (default 0,0,0).",
         "X,Y,Z"},
        {"mount", "With --static: the bench plate tilts the module by ROLL,PITCH degrees (default 0,0).",
         "ROLL,PITCH"},
        {"positions",
         "At rest on each face in turn (see --faces), <SECS> seconds each with a short turn between them, "
         "with the static mode's biases and noise.",
         "SECS"},
        {"faces", "With --positions: the faces shown in turn, the face up, e.g. +Z,-Z,+X,-X,+Y,-Y (default).",
         "LIST"},
        {"ignore-calibration",
         "Keep applying the start-up calibration entries (gyro bias 8-10, mounting 16-17, accelerometer bias "
         "34-36) whatever is written, as a firmware that does not take them."},
        {"bootloader",
         "Bootloader the enter-bootloader command (0x78 with the unlock pattern) or the legacy reset frames "
         "start: v2 (default; framed dialogue) or v1 (raw dialogue at 256000 baud after "
         "\"BLD_OHTWZ_XDNUGF\").",
         "KIND", "v2"},
        {"uploader",
         "Type the v2 bootloader announces as \"<TYPE>_UPLOADER\": HC32 (default), GD32, AT32, ATUU.", "TYPE",
         "HC32"},
        {"bootloader-at-start", "Start in the bootloader instead of the application."},
        {"flash-size", "Flash size of the bootloader in bytes (default 245760, 0x3C000).", "N", "245760"},
        {"key-file",
         "Decipher firmware with the key in <FILE> (64 hex digits) instead of the development key.", "FILE"},
        {"withhold-block-acks", "Do not acknowledge the first <N> program blocks.", "N", "0"},
        {"wrong-crc", "Answer the image CRC request with a wrong CRC."},
        {"erase-failures", "Fail the first <N> erase commands.", "N", "0"},
        {"never-sync", "Never answer the bootloader's sync command."},
        {"sync-reply-spacing", "Answer sync commands one after the other, <MS> milliseconds apart.", "MS",
         "0"},
        {"erase-ms", "Answer an erase <MS> milliseconds after the command.", "MS", "0"},
        {"adapter",
         "The pseudo-terminal is a USB-CAN adapter (AT+CG, AT+CAN_BAUD, AT+ET, AT+CAN_BATCHFRAMEFORMAT) with "
         "a CAN bus of modules behind it; implies --serial."},
        {"bus-ids", "Bus IDs of the modules behind --adapter, comma-separated (default 11,12,13).", "IDS",
         "11,12,13"},
        {"adapter-bitrate", "CAN bit rate the adapter starts with (default 500000).", "N", "500000"},
        {"bus-erase-failing", "The bus module <ID> fails every erase; may be given more than once.", "ID"},
        {"bus-wrong-crc", "The bus module <ID> answers a wrong image CRC; may be given more than once.",
         "ID"},
        {"bus-silent",
         "The bus module <ID> never answers its bootloader's sync; may be given more than once.", "ID"},
        {"bus-bad-sum", "Each bus-ID query also gets a reply with a wrong sum."},
        {"bus-duplicate", "The first bus module answers each bus-ID query twice."},
        {"bus-extra-ids", "<N> further IDs (1000, 1001, ...) answer the bus-ID query, and nothing else.", "N",
         "0"},
        {"trace", "Print \"command: <ID>\" on standard output for every command received."},
        {"sent-log",
         "Write a line \"<stamp> <message id> <fate>\" to <FILE> for every serial stream frame: stamp = its "
         "first four payload bytes (little-endian), fate = intact, corrupted, dropped or unsent (line backed "
         "up).",
         "FILE"},
    });
}

// Records the message and returns false, so callers can write return fail(...).
bool SimCommandLine::fail(const QString& text) {
    m_error = text;
    return false;
}

bool SimCommandLine::parse(const QStringList& arguments) {
    // QCommandLineParser reports unknown options and options missing their value here.
    if (!m_parser.parse(arguments))
        return fail(m_parser.errorText());
    // With help or version requested, no other option is checked or stored.
    if (helpRequested() || versionRequested())
        return true;
    if (!m_parser.positionalArguments().isEmpty())
        return fail("unexpected argument: " + m_parser.positionalArguments().first());

    SimOptions& o = m_options;
    bool ok = true;
    // Parses the option as a double and checks it against an inclusive range. On failure it clears
    // ok, but sets m_error only if no earlier error exists, so the first bad option is the one
    // reported. It still returns the value, so the following assignments run unchanged until ok is
    // tested. Example: --rate 0 gives "--rate wants a number from 1 to 1000".
    const auto number = [&](const char* name, double low, double high) {
        bool valid = false;
        const double value = m_parser.value(name).toDouble(&valid);
        if (!valid || value < low || value > high) {
            if (ok)
                m_error = QStringLiteral("--%1 wants a number from %2 to %3").arg(name).arg(low).arg(high);
            ok = false;
        }
        return value;
    };
    // Adds a whole-number check only while ok still holds, so an earlier error message is never
    // replaced. Example: --rate 2.5 passes the range 1..1000 but differs from 2, so it is
    // rejected.
    const auto whole = [&](const char* name, double low, double high) {
        const double value = number(name, low, high);
        if (ok && value != double(qint64(value))) {
            m_error = QStringLiteral("--%1 wants a whole number").arg(name);
            ok = false;
        }
        return qint64(value);
    };

    o.serial = m_parser.isSet("serial");
    o.can = m_parser.isSet("can");
    // Read only when given, because the empty value of an unset option would fail number(). The
    // same pattern guards announce-uploader, unplug-after, unplug-after-blocks, unplug-on-command,
    // nan-every, temperature and positions.
    if (m_parser.isSet("baud"))
        o.baud = quint32(whole("baud", 10, 100000000));
    o.canInterface = m_parser.value("can-interface");
    // The upper bound 0x1FFFFFFF is the largest 29-bit extended CAN identifier.
    o.canHostId = quint32(whole("can-id", 0, 0x1FFFFFFF));
    o.canRaw = m_parser.isSet("can-raw");
    o.rateHz = int(whole("rate", 1, 1000));
    o.calib = m_parser.isSet("calib");
    // A double holds every quint32 exactly, so the cast after the range check loses nothing.
    o.firmwareVersion = quint32(whole("firmware", 0, 0xFFFFFFFFu));
    o.hardwareVersion = quint32(whole("hardware", 0, 0xFFFFFFFFu));
    o.baseBoardVersion = quint16(whole("board", 0, 0xFFFF));
    o.master = !m_parser.isSet("slave");
    o.configFault = quint8(whole("config-fault", 0, 255));
    o.calibFault = quint8(whole("calib-fault", 0, 255));
    // Probabilities are read with number(), not whole(), so fractions are allowed.
    o.dropProbability = number("drop", 0, 1);
    o.corruptProbability = number("corrupt", 0, 1);
    o.ackDelayMs = int(whole("ack-delay", 0, 3600000));
    o.badTableCrc = m_parser.isSet("bad-table-crc");
    o.spoiltTableAnswers = int(whole("spoil-table-answers", 0, 1000000));
    o.forgetTableWrites = m_parser.isSet("forget-table-writes");
    o.resetTableOnUpgrade = m_parser.isSet("reset-table-on-upgrade");
    if (m_parser.isSet("announce-uploader"))
        o.announceUploaderMs = int(whole("announce-uploader", 0, 3600000));
    o.traceCommands = m_parser.isSet("trace");
    o.sentLogPath = m_parser.value("sent-log");
    if (m_parser.isSet("unplug-after"))
        o.unplugAfterSeconds = number("unplug-after", 0.001, 1e6);
    if (m_parser.isSet("unplug-after-blocks"))
        o.unplugAfterBlocks = int(whole("unplug-after-blocks", 1, 100000000));
    if (m_parser.isSet("unplug-on-command"))
        o.unplugOnCommand = int(whole("unplug-on-command", 0, 65535));
    if (m_parser.isSet("nan-every"))
        o.nanEvery = int(whole("nan-every", 1, 100000000));
    o.staticMode = m_parser.isSet("static");
    if (m_parser.isSet("temperature"))
        o.temperature = number("temperature", -100, 200);
    if (m_parser.isSet("positions"))
        o.positionSeconds = number("positions", 0.01, 3600);
    o.ignoreCalibration = m_parser.isSet("ignore-calibration");
    // Each face is checked with motion::faceAttitude; the roll and pitch it writes serve only the
    // check. Example: "+Z,-Q" fails at -Q.
    if (m_parser.isSet("faces")) {
        o.faces = m_parser.value("faces").split(',');
        double roll = 0, pitch = 0;
        for (const QString& face : o.faces) {
            if (!motion::faceAttitude(face, &roll, &pitch))
                return fail("--faces wants faces +Z, -Z, +X, -X, +Y or -Y, comma-separated");
        }
    }
    if (m_parser.isSet("mount")) {
        const QStringList parts = m_parser.value("mount").split(',');
        bool valid = parts.size() == 2;
        // The loop stops at the first part that is not a number, leaving valid false.
        for (int i = 0; valid && i < 2; ++i)
            o.mount[size_t(i)] = parts[i].toDouble(&valid);
        // Example: "10,95" parses, but its pitch exceeds 90, so it fails.
        if (!valid || qAbs(o.mount[0]) > 90 || qAbs(o.mount[1]) > 90)
            return fail("--mount wants two angles ROLL,PITCH in degrees, each from -90 to 90");
    }
    // An absent option returns true and leaves the target at its default. A given one must be
    // exactly three numbers.
    const auto triple = [&](const char* name, std::array<double, 3>& target) {
        if (!m_parser.isSet(name))
            return true;
        const QStringList parts = m_parser.value(name).split(',');
        bool valid = parts.size() == 3;
        for (size_t axis = 0; valid && axis < 3; ++axis)
            target[axis] = parts[int(axis)].toDouble(&valid);
        if (valid)
            return true;
        return fail(QStringLiteral("--%1 wants three numbers X,Y,Z").arg(name));
    };
    // Short-circuit order: the first bad triple is reported and the rest are not read.
    if (!triple("gyro-bias", o.gyroBias) || !triple("gyro-noise", o.gyroNoise) ||
        !triple("acc-noise", o.accNoise) || !triple("acc-bias", o.accBias))
        return false;
    // This runs after staticMode and positionSeconds are stored, so atRest() sees this command
    // line's choice.
    if (!o.atRest() &&
        (m_parser.isSet("gyro-bias") || m_parser.isSet("gyro-noise") || m_parser.isSet("acc-noise") ||
         m_parser.isSet("temperature") || m_parser.isSet("acc-bias")))
        return fail("--gyro-bias, --gyro-noise, --acc-noise, --acc-bias and --temperature need --static or "
                    "--positions");
    if (m_parser.isSet("mount") && !o.staticMode)
        return fail("--mount needs --static");
    // --positions always stores at least 0.01, so this fails only when --positions was not given.
    if (m_parser.isSet("faces") && o.positionSeconds <= 0)
        return fail("--faces needs --positions");
    o.bootloaderAtStart = m_parser.isSet("bootloader-at-start");
    // Flash size ranges from 16 bytes to 0x1000000 (16 MiB).
    o.flashSize = quint32(whole("flash-size", 16, 0x1000000));
    o.withheldBlockAcks = int(whole("withhold-block-acks", 0, 1000000));
    o.wrongCrc = m_parser.isSet("wrong-crc");
    o.eraseFailures = int(whole("erase-failures", 0, 1000000));
    o.neverSync = m_parser.isSet("never-sync");
    o.syncReplySpacingMs = int(whole("sync-reply-spacing", 0, 60000));
    o.eraseMs = int(whole("erase-ms", 0, 60000));
    // First checkpoint: any numeric error so far stops parsing here with its first message.
    if (!ok)
        return false;

    const QString bootloader = m_parser.value("bootloader");
    // The comparison is case-sensitive, so "V1" is rejected.
    if (bootloader != "v1" && bootloader != "v2")
        return fail("--bootloader wants v1 or v2");
    o.bootloader = bootloader == "v1" ? SimOptions::Bootloader::V1 : SimOptions::Bootloader::V2;
    const QString uploader = m_parser.value("uploader");
    if (!QStringList{"HC32", "GD32", "AT32", "ATUU"}.contains(uploader))
        return fail("--uploader wants HC32, GD32, AT32 or ATUU");
    // Stored as Latin-1 bytes, the form the bootloader compares its uploader types against.
    o.uploaderType = uploader.toLatin1();
    if (m_parser.isSet("key-file")) {
        QString why;
        o.firmwareKey = FirmwareKey::fromFile(m_parser.value("key-file"), &why);
        // An empty key counts as failure and is reported with the reason fromFile wrote into why.
        if (o.firmwareKey.isEmpty())
            return fail(why);
    }

    // Every occurrence is read. The set absorbs repeated IDs, and any non-number or value above
    // 65535 fails at once.
    for (const QString& text : m_parser.values("no-ack")) {
        bool valid = false;
        const uint id = text.toUInt(&valid);
        if (!valid || id > 0xFFFF)
            return fail("--no-ack wants a command id from 0 to 65535");
        o.noAck.insert(quint16(id));
    }

    const QString code = m_parser.value("board-code");
    // One to four ASCII letters or digits, so the Latin-1 conversion below is exact.
    if (!QRegularExpression("^[0-9A-Za-z]{1,4}$").match(code).hasMatch())
        return fail("--board-code wants one to four letters or digits");
    o.boardCode = code.toLatin1();

    const QString serialNumber = m_parser.value("serial-number");
    if (!QRegularExpression("^[0-9A-Fa-f]{24}$").match(serialNumber).hasMatch())
        return fail("--serial-number wants 24 hex digits");
    // 24 hex digits become 12 bytes.
    o.serialNumber = QByteArray::fromHex(serialNumber.toLatin1());

    // When none of the three is given, the stream stays at its default.
    const int streams =
        int(m_parser.isSet("array")) + int(m_parser.isSet("pedestrian")) + int(m_parser.isSet("no-stream"));
    if (streams > 1)
        return fail("choose at most one of --array, --pedestrian and --no-stream");
    if (m_parser.isSet("array"))
        o.stream = SimOptions::Stream::Array;
    else if (m_parser.isSet("pedestrian"))
        o.stream = SimOptions::Stream::Pedestrian;
    else if (m_parser.isSet("no-stream"))
        o.stream = SimOptions::Stream::Off;

    o.adapter = m_parser.isSet("adapter");
    // --adapter turns on the serial transport, so --adapter alone passes the transport check
    // below.
    o.serial = o.serial || o.adapter;
    // The target parameter is generic, so one lambda fills every ID list through operator<<. The
    // first entry that is not a number fails; repeated IDs are accepted.
    const auto idList = [&](const QStringList& texts, const char* name, auto& target) {
        for (const QString& text : texts) {
            bool valid = false;
            const uint id = text.toUInt(&valid);
            if (!valid)
                return fail(QStringLiteral("--%1 wants bus IDs, whole numbers").arg(name));
            target << quint32(id);
        }
        return true;
    };
    // The parsed IDs are appended, so any IDs already in the list are cleared first. Empty parts
    // are skipped: "11,,12," gives 11 and 12.
    o.busIds.clear();
    if (!idList(m_parser.value("bus-ids").split(',', Qt::SkipEmptyParts), "bus-ids", o.busIds) ||
        !idList(m_parser.values("bus-erase-failing"), "bus-erase-failing", o.busEraseFailing) ||
        !idList(m_parser.values("bus-wrong-crc"), "bus-wrong-crc", o.busWrongCrc) ||
        !idList(m_parser.values("bus-silent"), "bus-silent", o.busSilent))
        return false;
    o.busBadSumReply = m_parser.isSet("bus-bad-sum");
    o.busDuplicateReply = m_parser.isSet("bus-duplicate");
    // These two are read after the first checkpoint, so they get a checkpoint of their own.
    o.adapterBitRate = quint32(whole("adapter-bitrate", 1, 100000000));
    o.busExtraIds = int(whole("bus-extra-ids", 0, 100000));
    if (!ok)
        return false;

    // Cross-option checks come last, once every option is stored.
    if (!o.serial && !o.can)
        return fail("choose a transport: --serial, --can or both");
    // Both unplug values are stored only when given, and only above zero, so a positive value
    // means the option was used.
    if ((o.unplugAfterSeconds > 0 || o.unplugAfterBlocks > 0) && !o.serial)
        return fail("--unplug-after and --unplug-after-blocks need --serial");
    if (!o.sentLogPath.isEmpty() && !o.serial)
        return fail("--sent-log needs --serial");
    return true;
}
