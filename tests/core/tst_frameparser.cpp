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

} // namespace

class TestFrameParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void stream_data();
    void stream();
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
}

// Byte by byte, as reads of one byte each deliver them, and in blocks of several sizes,
// as larger reads do: every way of feeding finds the same frames.
void TestFrameParser::stream() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, accepted);
    QFETCH(int, crcErrors);

    for (const int block : {1, 7, 64, int(bytes.size())}) {
        FrameParser parser;
        QByteArrayList frames;
        int errors = 0;
        auto take = [&](FrameParser::Result result) {
            if (result == FrameParser::FrameReady)
                frames.append(frames::buildDeviceFrame(
                    parser.id(),
                    QByteArray(reinterpret_cast<const char*>(parser.payload()), int(parser.length()))));
            errors += result == FrameParser::CrcError;
        };
        const auto* data = reinterpret_cast<const quint8*>(bytes.constData());
        for (int offset = 0; offset < bytes.size(); offset += block) {
            const int count = qMin(block, int(bytes.size()) - offset);
            if (block == 1) {
                take(parser.parseByte(data[offset]));
                continue;
            }
            for (int used = 0; used < count;) {
                FrameParser::Result result;
                used += parser.parse(data + offset + used, count - used, &result);
                take(result);
            }
        }
        QCOMPARE(frames, accepted);
        QCOMPARE(errors, crcErrors);
        QCOMPARE(parser.state(), quint8(0));
    }
}

void TestFrameParser::longPayloadIsLogged() {
    FrameParser parser;
    for (char byte : deviceFrame(31001, 101))
        parser.parseByte(quint8(byte));
    const auto lines = logLines();
    QCOMPARE(int(lines.size()), 1);
    const QString line = QString::fromStdString(lines.front()).trimmed();
    QVERIFY2(line.contains("m_parse.length =") && line.endsWith(" 101"), qPrintable(line));
}

void TestFrameParser::crcErrorIsLogged() {
    QByteArray frame = deviceFrame(2, 44);
    frame[8] = char(frame[8] ^ 1);
    FrameParser parser;
    for (char byte : frame)
        parser.parseByte(quint8(byte));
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
            for (char byte : i % 10 == 0 ? broken : deviceFrame(1, 932))
                parser.parseByte(quint8(byte));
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
