/*
 * Reads the host's serial bytes two ways at once: takeText scans them as text for AT commands and
 * the batch magic, and a frame parser pulls out framed messages. AT commands change only adapter
 * state (configuration mode, bit rate, send ID) and are answered at once. Frames go to onFrame,
 * which answers the bus-ID query itself and hands every other frame to the modules that the
 * current send ID addresses. Each bus module owns a bootloader whose reply signal is chained to
 * this object's reply, so all bytes for the host leave through one signal.
 */
#include "simadapter.h"

#include "core/bootloaderpatterns.h"
#include "core/busidreplyparser.h"
#include "core/frames.h"
#include "core/protocolids.h"

namespace {

// Send IDs that address every module at once, checked in addressed().
constexpr quint32 kEveryModule[] = {100, 255};
// The longest text tail kept between reads. It still holds an AT command or the batch magic that
// is split across reads, and framed binary traffic cannot make it grow without end.
constexpr int kTextTailLimit = 256;
const QByteArray kOk = QByteArrayLiteral("OK\r\n");
const QByteArray kError = QByteArrayLiteral("ERROR\r\n");
const QByteArray kBatchFormat = QByteArrayLiteral("AT+CAN_BATCHFRAMEFORMAT=");
const QByteArray kBaudQuery = QByteArrayLiteral("AT+CAN_BAUD=?");
const QByteArray kBaudSet = QByteArrayLiteral("AT+CAN_BAUD=");
// The first ID of the modules that answer only the bus-ID query.
constexpr quint32 kFirstExtraId = 1000;

// A bus module starts from the bus-wide options but always runs the v2 bootloader. Its erase, CRC
// and sync faults come only from its own ID's entries, so the bus-wide --erase-failures,
// --wrong-crc and --never-sync are replaced here. A failing-erase ID gets the int maximum, so
// every erase fails.
SimOptions moduleOptions(const SimOptions& bus, quint32 id) {
    SimOptions options = bus;
    options.bootloader = SimOptions::Bootloader::V2;
    options.eraseFailures = bus.busEraseFailing.contains(id) ? std::numeric_limits<int>::max() : 0;
    options.wrongCrc = bus.busWrongCrc.contains(id);
    options.neverSync = bus.busSilent.contains(id);
    return options;
}

} // namespace

// One module behind the adapter: its bus ID and its own bootloader with its own flash.
struct SimAdapter::BusModule {
    BusModule(const SimOptions& options, quint32 busId) : id(busId), bootloader(options) {}
    quint32 id;
    SimBootloader bootloader;
    bool announced = false; // the first batch pattern arrived; the magic opens the bootloader
};

SimAdapter::SimAdapter(const SimOptions& options, QObject* parent)
    : QObject(parent), m_options(options), m_bitRate(options.adapterBitRate) {
    for (const quint32 id : options.busIds) {
        // Each module sits behind a unique_ptr, so its address stays fixed while the vector grows.
        // The rebooted lambda below captures the module by reference and relies on this.
        m_modules.push_back(std::make_unique<BusModule>(moduleOptions(options, id), id));
        BusModule& module = *m_modules.back();
        connect(&module.bootloader, &SimBootloader::reply, this, &SimAdapter::reply);
        // After a reboot the module needs a new first batch pattern before the magic can open its
        // bootloader again.
        connect(&module.bootloader, &SimBootloader::rebooted, this, [&module] { module.announced = false; });
    }
}

SimAdapter::~SimAdapter() = default;

quint32 SimAdapter::busId(int index) const {
    return m_modules.at(size_t(index))->id;
}

const SimBootloader& SimAdapter::module(int index) const {
    return m_modules.at(size_t(index))->bootloader;
}

// Text is scanned before frames are parsed, so AT commands and the magic in a read take effect
// before the frames in the same read.
void SimAdapter::feed(const QByteArray& bytes) {
    takeText(bytes);
    m_parser.feed(reinterpret_cast<const quint8*>(bytes.constData()), bytes.size(),
                  [this](FrameParser::Result result) {
                      if (result != FrameParser::FrameReady)
                          return;
                      const QByteArray payload(reinterpret_cast<const char*>(m_parser.payload()),
                                               int(m_parser.length()));
                      // The frame is rebuilt with the host sync bytes, so a module's bootloader
                      // parser receives a whole frame and not only the payload.
                      const QByteArray frame =
                          frames::buildFrame(frames::kHostSync1, frames::kHostSync2, m_parser.id(), payload);
                      onFrame(m_parser.id(), frame, m_parser.payload(), m_parser.length());
                  });
}

// Each pass handles whichever comes first: a batch magic, or a complete "AT+...\r\n" command.
// Example: the tail "AT+CG\r\nAT+CAN_BA" dispatches AT+CG, drops it through its CR LF, and keeps
// "AT+CAN_BA" until a later read ends it.
void SimAdapter::takeText(const QByteArray& bytes) {
    m_textTail += bytes;
    for (;;) {
        const int magic = m_textTail.indexOf(BootloaderPatterns::kBatchMagic);
        const int at = m_textTail.indexOf("AT+");
        const int end = at < 0 ? -1 : m_textTail.indexOf("\r\n", at);
        // The magic wins when no complete AT command follows it in the tail, or when it comes
        // before the "AT+". Only modules that saw the first batch pattern and are addressed enter
        // the framed dialogue.
        if (magic >= 0 && (end < 0 || magic < at)) {
            for (auto& module : m_modules) {
                if (module->announced && addressed(*module))
                    module->bootloader.enterFramed();
            }
            m_textTail.remove(0, magic + int(qstrlen(BootloaderPatterns::kBatchMagic)));
            continue;
        }
        if (end < 0)
            break;
        onAtCommand(m_textTail.mid(at, end - at));
        m_textTail.remove(0, end + 2);
    }
    // Only the last kTextTailLimit bytes are kept, whether or not they were consumed.
    m_textTail = m_textTail.right(kTextTailLimit);
}

// AT+CG opens configuration mode and AT+ET closes it; the bit-rate query and bit-rate setting
// answer ERROR outside it. The batch frame format is accepted in either mode.
void SimAdapter::onAtCommand(const QByteArray& command) {
    if (command == "AT+CG") {
        m_configuring = true;
        Q_EMIT reply(kOk);
    } else if (command == "AT+ET") {
        Q_EMIT reply(m_configuring ? kOk : kError);
        m_configuring = false;
    } else if (command == kBaudQuery) {
        Q_EMIT reply(m_configuring ? "+CAN_BAUD:" + QByteArray::number(m_bitRate) + "\r\n" + kOk : kError);
    } else if (command.startsWith(kBaudSet)) {
        bool ok = false;
        const quint32 rate = command.mid(kBaudSet.size()).toUInt(&ok);
        if (m_configuring && ok)
            m_bitRate = rate;
        Q_EMIT reply(m_configuring && ok ? kOk : kError);
    } else if (command.startsWith(kBatchFormat)) {
        // "1,1,<id>,100,200": frame type, format, the send ID, two timings.
        const QList<QByteArray> fields = command.mid(kBatchFormat.size()).split(',');
        // Example: "1,1,12,100,200" gives five fields and sets the send ID to 12. Only the third
        // field is checked as a number; the reply echoes all five.
        bool ok = fields.size() == 5;
        const quint32 id = ok ? fields[2].toUInt(&ok) : 0;
        if (ok)
            m_sendId = id;
        Q_EMIT reply(ok ? "+CAN_BATCHFRAMEFORMAT:" + command.mid(kBatchFormat.size()) + "\r\n" + kOk
                        : kError);
    } else {
        Q_EMIT reply(kError);
    }
}

// A module is addressed when the send ID is its own bus ID or one of kEveryModule.
bool SimAdapter::addressed(const BusModule& module) const {
    return module.id == m_sendId ||
           std::find(std::begin(kEveryModule), std::end(kEveryModule), m_sendId) != std::end(kEveryModule);
}

void SimAdapter::onFrame(quint16 id, const QByteArray& frame, const quint8* payload, quint32 length) {
    // The adapter collects the bus-ID answers itself, so this query is never fed to a bootloader.
    if (id == BootCommand::BusIdQuery) {
        answerBusIdQuery();
        return;
    }
    for (auto& module : m_modules) {
        if (!addressed(*module))
            continue;
        // The first batch pattern marks a module as announced and is not forwarded. Every other
        // addressed frame reaches only modules whose bootloader is active.
        if (id == BootCommand::BatchAnnounce &&
            BootloaderPatterns::payloadIs(payload, length, BootloaderPatterns::kBatchFirst))
            module->announced = true;
        else if (module->bootloader.isActive())
            module->bootloader.feed(frame);
    }
}

// All answers go out concatenated in a single reply, and nothing is sent when no answer applies.
// The duplicate, bad-sum and extra-ID answers ignore the send ID. Example: with busExtraIds 2, IDs
// 1000 and 1001 answer after the real modules.
void SimAdapter::answerBusIdQuery() {
    QByteArray replies;
    for (const auto& module : m_modules) {
        if (addressed(*module) && module->bootloader.isActive())
            replies += BusIdReplyParser::reply(module->id);
    }
    if (m_options.busDuplicateReply && !m_modules.empty() && m_modules.front()->bootloader.isActive())
        replies += BusIdReplyParser::reply(m_modules.front()->id);
    if (m_options.busBadSumReply) {
        // ID kFirstExtraId - 1 (999) gets a reply whose last byte is XORed with 0x5A.
        QByteArray bad = BusIdReplyParser::reply(kFirstExtraId - 1);
        bad[BusIdReplyParser::kReplySize - 1] = char(bad[BusIdReplyParser::kReplySize - 1] ^ 0x5A);
        replies += bad;
    }
    for (int i = 0; i < m_options.busExtraIds; ++i)
        replies += BusIdReplyParser::reply(kFirstExtraId + quint32(i));
    if (!replies.isEmpty())
        Q_EMIT reply(replies);
}
