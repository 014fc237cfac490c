#include "core/frameparser.h"
#include "core/frames.h"
#include "support/testclock.h"

#include <QtTest>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

namespace {

QByteArray payloadOf(int size) {
    QByteArray payload(size, '\0');
    for (int i = 0; i < size; ++i)
        payload[i] = char(i * 7 + 3);
    return payload;
}

QByteArray deviceFrame(quint16 id, int payloadSize) {
    return frames::buildDeviceFrame(id, payloadOf(payloadSize));
}

// A measurement frame told apart from its neighbours by its number.
QByteArray numberedFrame(int number) {
    QByteArray payload = payloadOf(44);
    payload[0] = char(number);
    payload[1] = char(number >> 8);
    return frames::buildDeviceFrame(2, payload);
}

QByteArrayList numberedFrames(int first, int count) {
    QByteArrayList list;
    for (int i = first; i < first + count; ++i)
        list << numberedFrame(i);
    return list;
}

QByteArray withLength(QByteArray frame, quint16 length) {
    frame[4] = char(length & 0xFF);
    frame[5] = char(length >> 8);
    return frame;
}

QByteArray withFlip(QByteArray bytes, int at, quint8 mask) {
    bytes[at] = char(bytes[at] ^ mask);
    return bytes;
}

// Every frame that completes, rebuilt from the parser's fields, and the count of CRC failures.
struct Parsed {
    QByteArrayList frames;
    int crcErrors = 0;
};

void feedInto(FrameParser& parser, Parsed& parsed, const QByteArray& bytes) {
    parser.feed(reinterpret_cast<const quint8*>(bytes.constData()), bytes.size(),
                [&](FrameParser::Result result) {
                    if (result == FrameParser::CrcError) {
                        ++parsed.crcErrors;
                        return;
                    }
                    parsed.frames << frames::buildDeviceFrame(
                        parser.id(),
                        QByteArray(reinterpret_cast<const char*>(parser.payload()), int(parser.length())));
                });
}

void feedAll(FrameParser& parser, const QByteArray& bytes) {
    Parsed ignored;
    feedInto(parser, ignored, bytes);
}

} // namespace

class TestFrameParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void stream_data();
    void stream();
    void cleanRecordingGivesEveryFrameUnchanged();
    void endOfStream_data();
    void endOfStream();
    void longPayloadIsLogged();
    void crcErrorIsLogged();
    void repeatedLinesAreWrittenOncePerSecond();

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_sink;
    std::vector<std::string> logLines() const { return m_sink->last_formatted(); }
};

// A fresh logger per test, so the ring buffer holds only what this test logged.
void TestFrameParser::init() {
    m_sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
    auto logger = std::make_shared<spdlog::logger>("dazi", m_sink);
    logger->set_pattern("%v");
    logger->set_level(spdlog::level::debug);
    spdlog::set_default_logger(logger);
}

void TestFrameParser::stream_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("accepted"); // the frames expected to complete, in order
    QTest::addColumn<int>("crcErrors");

    const QByteArray ahrs = deviceFrame(2, 44);
    const QByteArray version = deviceFrame(255, 78);

    QTest::newRow("one frame") << ahrs << QByteArrayList{ahrs} << 0;
    QTest::newRow("noise before the sync")
        << QByteArray::fromHex("00FF55AA12") + ahrs << QByteArrayList{ahrs} << 0;
    QTest::newRow("AA AA 55 restarts at the second AA")
        << QByteArray::fromHex("AA") + ahrs << QByteArrayList{ahrs} << 0;

    const QByteArray zeroLength = frames::buildDeviceFrame(7, QByteArray());
    QTest::newRow("zero length dropped, next frame found") << zeroLength + ahrs << QByteArrayList{ahrs} << 0;
    // The four bytes after a zero length field are hunted through: here they start the next frame.
    QTest::newRow("bytes after a zero length are rescanned")
        << zeroLength.left(frames::kHeaderSize) + ahrs << QByteArrayList{ahrs} << 0;

    const QByteArray hostCommand = frames::buildLongCommand(1, 0, 0, 0, 0, 0, 0);
    QTest::newRow("host order 55 AA not accepted") << hostCommand << QByteArrayList{} << 0;
    QTest::newRow("host frame then device frame") << hostCommand + ahrs << QByteArrayList{ahrs} << 0;

    const QByteArray long101 = deviceFrame(31001, 101);
    QTest::newRow("101-byte payload") << long101 << QByteArrayList{long101} << 0;
    const QByteArray largest = deviceFrame(46774, 65535);
    QTest::newRow("largest payload") << largest << QByteArrayList{largest} << 0;

    QTest::newRow("back to back") << ahrs + version + ahrs << QByteArrayList{ahrs, version, ahrs} << 0;

    QByteArray flipped = ahrs;
    flipped[frames::kHeaderSize + 10] = char(flipped[frames::kHeaderSize + 10] ^ 0x04);
    QTest::newRow("flipped payload bit, then a good frame")
        << flipped + version << QByteArrayList{version} << 1;
    QByteArray badCrc = version;
    badCrc[badCrc.size() - 1] = char(badCrc[badCrc.size() - 1] ^ 0x80);
    QTest::newRow("bad CRC byte, then a good frame") << badCrc + ahrs << QByteArrayList{ahrs} << 1;

    // Look-back: the bytes of a rejected frame are hunted through again.
    const QByteArrayList ten = numberedFrames(1, 10);
    QTest::newRow("corrupted length: the frames it covered are found")
        << withLength(ten[0], 44 + 4 * 54) + ten.mid(1).join() << ten.mid(1) << 1;
    QTest::newRow("corrupted length ending inside a frame")
        << withLength(ten[0], 44 + 2 * 54 + 20) + ten.mid(1).join() << ten.mid(1) << 1;
    const QByteArrayList many = numberedFrames(1, 1300);
    QTest::newRow("length corrupted to 65535")
        << withLength(many[0], 65535) + many.mid(1).join() << many.mid(1) << 1;
    QTest::newRow("flipped CRC: the next frame right behind it")
        << withFlip(ten[0], ten[0].size() - 2, 0x10) + ten[1] << ten.mid(1, 1) << 1;
    const QByteArray carrier = frames::buildDeviceFrame(7, QByteArray::fromHex("0102") + ahrs);
    QTest::newRow("intact frame carrying a frame in its payload: only the carrier")
        << carrier + version << QByteArrayList{carrier, version} << 0;
    QTest::newRow("rejected frame carrying a frame: the carried one is found")
        << withFlip(carrier, carrier.size() - 1, 0x01) + version << QByteArrayList{ahrs, version} << 1;
    // AA 55 in the payload begins a false frame of id 7, length 2, that fails its CRC in turn.
    const QByteArray falseSync =
        frames::buildDeviceFrame(9, QByteArray::fromHex("00AA5507000200010203040506") + payloadOf(20));
    QTest::newRow("sync pattern inside a rejected payload")
        << withFlip(falseSync, 3 + frames::kHeaderSize, 0x40) + ten[2] + ten[3] << ten.mid(2, 2) << 2;
    QTest::newRow("sync pattern inside an intact payload")
        << falseSync + ten[2] << QByteArrayList{falseSync, ten[2]} << 0;
    // AA 55 AA 55 00 00: a zero length read across the header of a frame with id 0.
    const QByteArray idZero = frames::buildDeviceFrame(0, payloadOf(12));
    QTest::newRow("zero length: the frame inside its header is found")
        << QByteArray::fromHex("AA55") + idZero << QByteArrayList{idZero} << 0;
}

// Byte by byte, as reads of one byte each deliver them, in blocks of several sizes, as larger
// reads do, and split in two at every position: every way of feeding finds the same frames.
void TestFrameParser::stream() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, accepted);
    QFETCH(int, crcErrors);

    auto check = [&](const QList<int>& cuts, const char* how) {
        FrameParser parser;
        Parsed parsed;
        int from = 0;
        for (const int cut : cuts + QList<int>{int(bytes.size())}) {
            feedInto(parser, parsed, bytes.mid(from, cut - from));
            from = cut;
        }
        QVERIFY2(parsed.frames == accepted, how);
        QVERIFY2(parsed.crcErrors == crcErrors,
                 qPrintable(QStringLiteral("%1: %2 CRC errors").arg(how).arg(parsed.crcErrors)));
        QCOMPARE(parser.state(), quint8(0));
    };
    check({}, "at once");
    for (const int block : {1, 7, 64}) {
        QList<int> cuts;
        for (int at = block; at < bytes.size(); at += block)
            cuts << at;
        check(cuts, qPrintable(QStringLiteral("blocks of %1").arg(block)));
    }
    if (bytes.size() <= 4096) {
        for (int at = 0; at <= bytes.size(); ++at)
            check({at}, qPrintable(QStringLiteral("split at %1").arg(at)));
    }
}

// A recording of the simulator's clean stream (AHRS, array and pedestrian frames back to back):
// every frame comes out exactly as it was sent, none more.
void TestFrameParser::cleanRecordingGivesEveryFrameUnchanged() {
    QFile file(QFINDTESTDATA("data/cleanstream.dat"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray recording = file.readAll();
    FrameParser parser;
    Parsed parsed;
    for (int at = 0; at < recording.size(); at += 4096)
        feedInto(parser, parsed, recording.mid(at, 4096));
    QCOMPARE(parsed.frames.size(), 843);
    QCOMPARE(parsed.crcErrors, 0);
    QVERIFY(parsed.frames.join() == recording);
}

void TestFrameParser::endOfStream_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("whileFed"); // the frames complete before the end
    QTest::addColumn<QByteArrayList>("atEnd");    // and those finish() finds

    const QByteArrayList ten = numberedFrames(1, 10);
    QTest::newRow("clean end") << ten.mid(0, 3).join() << ten.mid(0, 3) << QByteArrayList{};
    QTest::newRow("a frame cut by the end") << ten[0] + ten[1].left(30) << ten.mid(0, 1) << QByteArrayList{};
    // A length corrupted near the end claims more bytes than are left: the intact frames it
    // covers would wait for ever.
    QTest::newRow("corrupted length covers the last frames")
        << ten[0] + withLength(ten[1], 2000) + ten.mid(2, 3).join() << ten.mid(0, 1) << ten.mid(2, 3);
    QTest::newRow("corrupted length, last frame cut as well")
        << withLength(ten[0], 65535) + ten[1] + ten[2].left(20) << QByteArrayList{} << ten.mid(1, 1);
    const QByteArray carrier = frames::buildDeviceFrame(7, QByteArray::fromHex("0102") + ten[3]);
    QTest::newRow("cut frame carrying a whole one")
        << carrier.left(carrier.size() - 2) << QByteArrayList{} << ten.mid(3, 1);
}

void TestFrameParser::endOfStream() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, whileFed);
    QFETCH(QByteArrayList, atEnd);
    for (const int block : {1, 64, int(bytes.size())}) {
        FrameParser parser;
        Parsed parsed;
        for (int at = 0; at < bytes.size(); at += block)
            feedInto(parser, parsed, bytes.mid(at, block));
        QCOMPARE(parsed.frames, whileFed);
        parser.finish([&](FrameParser::Result result) {
            QCOMPARE(result, FrameParser::FrameReady);
            parsed.frames << frames::buildDeviceFrame(
                parser.id(),
                QByteArray(reinterpret_cast<const char*>(parser.payload()), int(parser.length())));
        });
        QCOMPARE(parsed.frames, whileFed + atEnd);
        QCOMPARE(parsed.crcErrors, 0);
        // Back to hunting, with nothing kept: the next stream starts clean.
        QCOMPARE(parser.state(), quint8(0));
        Parsed next;
        feedInto(parser, next, numberedFrame(9));
        QCOMPARE(next.frames, QByteArrayList{numberedFrame(9)});
    }
}

void TestFrameParser::longPayloadIsLogged() {
    FrameParser parser;
    feedAll(parser, deviceFrame(31001, 101));
    const auto lines = logLines();
    QCOMPARE(int(lines.size()), 1);
    const QString line = QString::fromStdString(lines.front()).trimmed();
    QVERIFY2(line.contains("m_parse.length =") && line.endsWith(" 101"), qPrintable(line));
}

void TestFrameParser::crcErrorIsLogged() {
    QByteArray frame = deviceFrame(2, 44);
    frame[8] = char(frame[8] ^ 1);
    FrameParser parser;
    feedAll(parser, frame);
    const auto lines = logLines();
    QCOMPARE(int(lines.size()), 1);
    QVERIFY(QString::fromStdString(lines.front()).contains("crc校验失败"));
}

// A 932-byte array frame at 1000 Hz, some of them broken: the log gets a line of each kind a
// second, the later one counting what it stands for.
void TestFrameParser::repeatedLinesAreWrittenOncePerSecond() {
    TestClock clock;
    FrameParser parser(0xAA, 0x55, clock);
    QByteArray broken = deviceFrame(1, 932);
    broken[20] = char(broken[20] ^ 1);
    auto feedSecond = [&] {
        for (int i = 0; i < 1000; ++i) {
            feedAll(parser, i % 10 == 0 ? broken : deviceFrame(1, 932));
            clock.advanceMs(1);
        }
    };
    feedSecond();
    feedSecond();
    QStringList lines;
    for (const std::string& line : logLines())
        lines << QString::fromStdString(line).trimmed();
    const QStringList lengths = lines.filter(QRegularExpression("m_parse.length = +932"));
    QCOMPARE(lengths.size(), 2);
    QVERIFY2(lengths[1].endsWith("(999 more like it in the last second)"), qPrintable(lengths[1]));
    const QStringList crc = lines.filter("crc校验失败");
    QCOMPARE(crc.size(), 2);
    QVERIFY2(crc[1].endsWith("(99 more like it in the last second)"), qPrintable(crc[1]));
}

QTEST_APPLESS_MAIN(TestFrameParser)
#include "tst_frameparser.moc"
