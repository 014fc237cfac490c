/*
 * Runs the recorded-capture decoder end to end. Device frames are built with
 * frames::buildDeviceFrame from synthetic AHRS (0x0002, 0x0003), 0x0109 and other payloads and
 * written to a temporary file. They are then decoded by decodeRecordedFile, or by a RecordDecoder
 * fed directly, and the text is compared with rows rebuilt independently. Each payload builder and
 * its row builder share one table of offsets, so an expected row comes from the very bytes framed.
 * init installs a fresh ring-buffer logger before every test, so logLines sees only that test's
 * messages.
 */
#include "core/frames.h"
#include "core/recorddecoder.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

namespace {

const QString kNoFrames = QString::fromUtf8("没有解出对应帧，请确认数据文件是否正确");
// The header expected whenever the first good frame is anything but 0x0109. A later 0x0109 row is
// still written under it.
const QByteArray kShortHeader =
    "%time_us,accx,accy,accz,gyrox,gyroy,gyroz,temperature,roll,pitch,yaw,mx,my,mz\n";

// memcpy writes the value in host byte order at any offset, aligned or not.
template <typename T> void put(QByteArray& bytes, int offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Payload of 0x0002 (44 bytes) or 0x0003 (56 bytes): time stamp, then floats from offset 4.
QByteArray ahrsPayload(quint32 timeUs, float seed, bool withMag) {
    // Every 4-byte slot from offset 4 gets seed * offset - 7.125, so each column differs. For
    // example, seed 0.5 at offset 8 gives -3.125, and a swapped column shows at once.
    QByteArray p(withMag ? 56 : 44, '\0');
    put(p, 0, timeUs);
    for (int offset = 4; offset < p.size(); offset += 4)
        put(p, offset, seed * float(offset) - 7.125f);
    return p;
}

// C's own "%g" (Qt's asprintf rounds an exact tie such as 16528.25 up, C to even).
QString g(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return QString::fromLatin1(text);
}

// The caller keeps offset + sizeof(T) within the array.
template <typename T> T get(const QByteArray& bytes, int offset) {
    T value;
    std::memcpy(&value, bytes.constData() + offset, sizeof value);
    return value;
}

// Columns of the AHRS rows: time stamp, acceleration (16..24), rates (28..36), temperature (40),
// roll (8), pitch (4), yaw (12), and the magnetometer (44..52) for 0x0003.
QByteArray ahrsRow(const QByteArray& payload) {
    // The time stamp is printed as an unsigned integer, not through %g.
    QStringList fields{QString::number(get<quint32>(payload, 0))};
    QVector<int> offsets{16, 20, 24, 28, 32, 36, 40, 8, 4, 12};
    // Only 56-byte payloads (0x0003) add the magnetometer columns; a 44-byte payload ends its row
    // at yaw.
    if (payload.size() >= 56)
        offsets += {44, 48, 52};
    for (int offset : offsets)
        fields << g(get<float>(payload, offset));
    return (fields.join(',') + '\n').toLatin1();
}

QByteArray frame(quint16 id, const QByteArray& payload) {
    return frames::buildDeviceFrame(id, payload);
}

// The 0x0109 columns as (type, offset): 'u' u32, 'b' u8, 'i' i32, 'f' f32.
QVector<QPair<char, int>> gpsUwbColumns() {
    // 26 fixed columns, then 10 groups of a u32 and three floats at stride 16 from 130, then 10
    // groups of two u32 and six i32 at stride 70 from 322. That makes 146 columns, the same count
    // longHeader names. The last group starts at 952 and ends at 983, well inside the 1162-byte
    // payload.
    QVector<QPair<char, int>> c{{'u', 0},  {'f', 20}, {'f', 24},  {'f', 28},  {'f', 8},  {'f', 12}, {'f', 16},
                                {'f', 32}, {'f', 36}, {'f', 40},  {'f', 44},  {'f', 48}, {'u', 56}, {'b', 68},
                                {'b', 69}, {'i', 70}, {'i', 74},  {'i', 78},  {'f', 82}, {'f', 86}, {'f', 90},
                                {'f', 94}, {'f', 98}, {'f', 102}, {'f', 106}, {'f', 110}};
    for (int k = 0; k < 10; ++k)
        c += {{'u', 130 + 16 * k}, {'f', 134 + 16 * k}, {'f', 138 + 16 * k}, {'f', 142 + 16 * k}};
    for (int k = 0; k < 10; ++k) {
        const int base = 322 + 70 * k;
        c += {{'u', base}, {'u', base + 4}};
        for (int j = 8; j <= 28; j += 4)
            c += {{'i', base + j}};
    }
    return c;
}

// A 0x0109 payload whose unused bytes are 0xEE and whose columns hold distinct values.
QByteArray gpsUwbPayload(int seed) {
    // Bytes no column covers stay 0xEE, so a column read at a shifted offset gets a visibly wrong
    // value instead of zero.
    QByteArray p(1162, char(0xEE));
    // n grows by one per column from seed + 1, so neighbouring columns and different seeds never
    // match.
    int n = seed;
    for (const auto& column : gpsUwbColumns()) {
        ++n;
        switch (column.first) {
        case 'u':
            // Values from 0xF0000000 exceed the signed 32-bit range, so a signed print would show.
            put(p, column.second, quint32(0xF0000000u + quint32(n)));
            break;
        case 'b':
            // 200..249 is above 127, so reading the byte as signed would show.
            put(p, column.second, quint8(200 + n % 50));
            break;
        case 'i':
            put(p, column.second, qint32(-300000000 - n));
            break;
        default:
            // For example, n = 2 gives -2.124; the 0.001 keeps the values off short binary
            // fractions.
            put(p, column.second, float(n) * -1.0625f + 0.001f);
            break;
        }
    }
    return p;
}

QByteArray gpsUwbRow(const QByteArray& payload) {
    QStringList fields;
    // Walks the same table as gpsUwbPayload, so the columns come out in header order.
    for (const auto& column : gpsUwbColumns()) {
        switch (column.first) {
        case 'u':
            fields << QString::number(get<quint32>(payload, column.second));
            break;
        case 'b':
            fields << QString::number(get<quint8>(payload, column.second));
            break;
        case 'i':
            fields << QString::number(get<qint32>(payload, column.second));
            break;
        default:
            fields << g(get<float>(payload, column.second));
            break;
        }
    }
    return (fields.join(',') + '\n').toLatin1();
}

// Names the 146 columns of gpsUwbColumns in order and, unlike kShortHeader, ends with a comma
// before the newline. It is written when the first good frame is 0x0109.
QByteArray longHeader() {
    QStringList names{"%time_us", "accx",        "accy", "accz", "gyrox", "gyroy",
                      "gyroz",    "temperature", "baro", "mx",   "my",    "mz"};
    for (const char* n : {"recv_time_us", "fixtype", "numSV", "lat", "lon", "alt", "vn", "ve", "vd", "hacc",
                          "vacc", "sacc", "headacc", "pdop"})
        names << QString("gps.") + n;
    for (int k = 1; k <= 10; ++k)
        for (const char* n : {"id", "dis", "fp_rssi", "rx_rssi"})
            names << QString("uwb_frameNode%1.%2").arg(k).arg(n);
    for (int k = 1; k <= 10; ++k)
        for (const char* n : {"id", "time_us", "lat", "lon", "alt", "calcul_lat", "calcul_lon", "calcul_alt"})
            names << QString("uwb_passNode%1.%2").arg(k).arg(n);
    return (names.join(',') + ",\n").toLatin1();
}

QByteArray flipBit(QByteArray bytes, int byteIndex) {
    // XOR with 0x10 toggles one bit of one byte, enough to make the frame's check fail.
    bytes[byteIndex] = char(bytes[byteIndex] ^ 0x10);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // An unopenable or missing file reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A capture with every kind of trouble: mixed ids, flipped bits, stray bytes with lone AA.
QByteArray mixedCapture(int frameCount) {
    // A fixed seed makes the capture identical on every run, so a failure can be reproduced.
    QRandomGenerator rng(42);
    QByteArray bytes;
    for (int i = 0; i < frameCount; ++i) {
        // Half the frames are 0x0002, three in ten 0x0003, one in ten 0x0109, and one in ten id 34
        // with 51 bytes.
        const quint32 pick = rng.bounded(10u);
        QByteArray f = pick < 5   ? frame(2, ahrsPayload(quint32(i), float(i) * 0.37f, false))
                       : pick < 8 ? frame(3, ahrsPayload(quint32(i), float(i) * -0.11f, true))
                       : pick < 9 ? frame(0x0109, gpsUwbPayload(i))
                                  : frame(34, QByteArray(51, char(i)));
        if (rng.bounded(20u) == 0)
            f = flipBit(f, int(rng.bounded(quint32(f.size()))));
        if (rng.bounded(25u) == 0)
            f.prepend(QByteArray::fromHex("AA00AA1255"));
        bytes += f;
    }
    return bytes;
}

// A source that serves its bytes, then fails as a disk or a pulled USB stick does.
class BreakingDevice : public QIODevice {
public:
    explicit BreakingDevice(QByteArray bytes) : m_bytes(std::move(bytes)) {}

protected:
    // Once every byte has been served, each further read returns -1 with an error string instead
    // of 0, so the reader sees a failure rather than an end of file.
    qint64 readData(char* data, qint64 maxSize) override {
        if (m_offset >= m_bytes.size()) {
            setErrorString("Input/output error");
            return -1;
        }
        const qint64 n = qMin(maxSize, qint64(m_bytes.size() - m_offset));
        std::memcpy(data, m_bytes.constData() + m_offset, size_t(n));
        m_offset += int(n);
        return n;
    }
    // The device is opened read-only, so writes are refused.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    int m_offset = 0;
};

} // namespace

class TestRecordDecoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void outputPath_data();
    void outputPath();
    void decode_data();
    void decode();
    void piecesGiveTheSameResultAsSingleBytes();
    void cleanRecordingDecodesAsBefore();
    void longRecordingKeepsItsRowsInOrder_data();
    void longRecordingKeepsItsRowsInOrder();
    void failuresAreLogged();
    void reportsComeAtThousandBytes();
    void stopTakesEffectBeforeTheNextByte();
    void redecodingLeavesNoStaleText();
    void unreadableSource();
    void readErrorIsNoEndOfFile();
    void unwritableOutputIsReported();

private:
    // Keeps the last 256 formatted messages; init replaces it before each test.
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_sink;
    QStringList logLines() const {
        QStringList lines;
        for (const std::string& line : m_sink->last_formatted())
            lines << QString::fromStdString(line).trimmed();
        return lines;
    }
};

// printf is the reference, in the "C" locale whatever the environment says.
void TestRecordDecoder::initTestCase() {
    // snprintf follows LC_NUMERIC, so a comma-decimal environment would otherwise change g's text.
    std::setlocale(LC_NUMERIC, "C");
}

void TestRecordDecoder::init() {
    // QtTest calls init before every test function, so each one starts with an empty buffer.
    m_sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
    auto logger = std::make_shared<spdlog::logger>("dazi", m_sink);
    // The "%v" pattern keeps only the message text, and debug level keeps debug messages and
    // everything above.
    logger->set_pattern("%v");
    logger->set_level(spdlog::level::debug);
    spdlog::set_default_logger(logger);
}

// The output is "output_" + the file name without its last suffix + ".txt" in destDir. Dots in
// directories are ignored, and a name that is only a suffix leaves an empty base.
void TestRecordDecoder::outputPath_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destDir");
    QTest::addColumn<QString>("output");
    QTest::newRow("extension") << "D:/cap/run1.dat"
                               << "D:/cap"
                               << "D:/cap/output_run1.txt";
    QTest::newRow("no dot") << "/data/run"
                            << "/out"
                            << "/out/output_run.txt";
    QTest::newRow("two dots") << "/data/a.b.dat"
                              << "/out"
                              << "/out/output_a.b.txt";
    QTest::newRow("dot in the directory only") << "/data.d/capture"
                                               << "/out"
                                               << "/out/output_capture.txt";
    QTest::newRow("extension only") << "/data/.asc"
                                    << "/out"
                                    << "/out/output_.txt";
}

void TestRecordDecoder::outputPath() {
    QFETCH(QString, source);
    QFETCH(QString, destDir);
    QTEST(decodeOutputPath(source, destDir), "output");
}

void TestRecordDecoder::decode_data() {
    QTest::addColumn<QByteArray>("capture");
    QTest::addColumn<QByteArray>("output"); // null: no output file at all
    QTest::addColumn<int>("okCount");
    QTest::addColumn<int>("errorCount");

    const QByteArray a1 = ahrsPayload(1000, 0.5f, false), a2 = ahrsPayload(2000, -3.75f, false);
    const QByteArray a3 = ahrsPayload(3000, 1234.5f, false);
    const QByteArray m1 = ahrsPayload(4000, 0.01f, true), m2 = ahrsPayload(5000, 77.7f, true);
    const QByteArray u1 = gpsUwbPayload(0), u2 = gpsUwbPayload(500);

    // Neither empty input nor pure noise creates an output file, so the file appears only with the
    // first good frame.
    QTest::newRow("empty source") << QByteArray() << QByteArray() << 0 << 0;
    QTest::newRow("only noise") << QByteArray::fromHex("00AA00FF55AA55") << QByteArray() << 0 << 0;
    // The first good frame chooses the header and gives the first row.
    QTest::newRow("one good frame: header and its row")
        << frame(2, a1) << kShortHeader + ahrsRow(a1) << 1 << 0;
    QTest::newRow("AHRS rows") << frame(2, a1) + frame(2, a2) + frame(2, a3)
                               << kShortHeader + ahrsRow(a1) + ahrsRow(a2) + ahrsRow(a3) << 3 << 0;
    QTest::newRow("rows with magnetometer")
        << frame(3, m1) + frame(3, m2) + frame(2, a1)
        << kShortHeader + ahrsRow(m1) + ahrsRow(m2) + ahrsRow(a1) << 3 << 0;
    QTest::newRow("0x0109 first: long header, rows of every id")
        << frame(0x0109, u1) + frame(0x0109, u2) + frame(2, a2) + frame(3, m1)
        << longHeader() + gpsUwbRow(u1) + gpsUwbRow(u2) + ahrsRow(a2) + ahrsRow(m1) << 4 << 0;
    // The header is not switched when a 0x0109 frame follows; its long row goes under the short
    // header.
    QTest::newRow("0x0109 later under the short header")
        << frame(2, a1) + frame(0x0109, u2) << kShortHeader + ahrsRow(a1) + gpsUwbRow(u2) << 2 << 0;
    // Ids 255 and 34 raise okCount to 4 but add no row.
    QTest::newRow("other ids count, write nothing")
        << frame(2, a1) + frame(255, QByteArray(78, 'v')) + frame(34, QByteArray(51, 'p')) + frame(2, a2)
        << kShortHeader + ahrsRow(a1) + ahrsRow(a2) << 4 << 0;
    QTest::newRow("another id first: short header, no row for it")
        << frame(255, QByteArray(78, 'v')) + frame(2, a2) << kShortHeader + ahrsRow(a2) << 2 << 0;
    // Byte 20 lies in the payload: the frame counts one error and gives no row, and the next frame
    // is still found.
    QTest::newRow("bad CRC counts an error, writes nothing")
        << frame(2, a1) + flipBit(frame(2, a2), 20) + frame(2, a3) << kShortHeader + ahrsRow(a1) + ahrsRow(a3)
        << 2 << 1;
    // A 44-byte payload makes a 54-byte frame, so byte 53 is the last check byte.
    QTest::newRow("bad CRC byte") << frame(2, a1) + flipBit(frame(2, a2), 53) << kShortHeader + ahrsRow(a1)
                                  << 1 << 1;
    // A second 0xAA starts the frame, as on the live link: no intact frame is lost.
    QTest::newRow("AA AA 55 starts a frame at the second AA")
        << QByteArray::fromHex("AA") + frame(2, a1) + frame(2, a2) + frame(2, a3)
        << kShortHeader + ahrsRow(a1) + ahrsRow(a2) + ahrsRow(a3) << 3 << 0;
    // A lone 0xAA between frames loses neither neighbour.
    QTest::newRow("AA between frames") << frame(2, a1) + QByteArray::fromHex("AA") + frame(2, a2)
                                       << kShortHeader + ahrsRow(a1) + ahrsRow(a2) << 2 << 0;
    // The cut frame takes AA AA 55 .. as its CRC and fails; its rescan finds the frame.
    QTest::newRow("rescan of a rejected frame finds AA AA 55")
        << frame(2, a1) + frame(7, QByteArray::fromHex("0102")).left(8) + QByteArray::fromHex("AA") +
               frame(2, a2)
        << kShortHeader + ahrsRow(a1) + ahrsRow(a2) << 2 << 1;
    // 0xAA followed by 01 does not start a frame, so scanning goes on to the real one.
    QTest::newRow("AA 55 after noise is a frame")
        << QByteArray::fromHex("00AA01") + frame(2, a1) + frame(2, a2)
        << kShortHeader + ahrsRow(a1) + ahrsRow(a2) << 2 << 0;
    // A zero-length frame is dropped without counting an error.
    QTest::newRow("zero length dropped, its CRC bytes scanned")
        << frame(2, a1) + frame(7, QByteArray()) + frame(2, a2) << kShortHeader + ahrsRow(a1) + ahrsRow(a2)
        << 2 << 0;
    // Only the first six bytes of the empty frame remain, and the next frame follows directly.
    QTest::newRow("zero length field followed at once by a frame")
        << frame(2, a1) + frame(7, QByteArray()).left(6) + frame(2, a2)
        << kShortHeader + ahrsRow(a1) + ahrsRow(a2) << 2 << 0;
    // The payload is padded to 65535 bytes; the row reads only the first 1162, so the 'x' bytes
    // leave it unchanged.
    QTest::newRow("largest payload accepted")
        << frame(2, a1) + frame(0x0109, u1 + QByteArray(65535 - u1.size(), 'x'))
        << kShortHeader + ahrsRow(a1) + gpsUwbRow(u1) << 2 << 0;
    // Look-back: the bytes of a rejected frame are decoded again, as the live link does.
    QByteArray longer = frame(2, a2);
    // 44 + 54 + 10 = 108 bytes of payload spans the rest of its own frame, all of a3's 54-byte
    // frame and 10 bytes of m1's. The check fails once, and the rescan still finds a3 and m1.
    longer[4] = char(44 + 54 + 10); // covers the next frame and part of the one after
    QTest::newRow("corrupted length: the frames it covered are decoded")
        << frame(2, a1) + longer + frame(2, a3) + frame(3, m1) + frame(2, a1)
        << kShortHeader + ahrsRow(a1) + ahrsRow(a3) + ahrsRow(m1) + ahrsRow(a1) << 4 << 1;
    // Near the end a corrupted length claims more bytes than are left: the frames it covers are
    // decoded all the same once the file has ended.
    QByteArray tooLong = frame(2, a2);
    // Setting the second length byte to 0x10 claims thousands of bytes more than remain. The frame
    // is never checked, so errorCount stays 0.
    tooLong[5] = char(0x10);
    QTest::newRow("corrupted length near the end: the last frames are decoded")
        << frame(2, a1) + tooLong + frame(2, a3) + frame(3, m1)
        << kShortHeader + ahrsRow(a1) + ahrsRow(a3) + ahrsRow(m1) << 3 << 0;
    // The carrier's payload is two bytes followed by a complete a2 frame.
    const QByteArray carrier = frame(7, QByteArray::fromHex("0102") + frame(2, a2));
    QTest::newRow("rejected frame carrying a frame: the carried one is decoded")
        << frame(2, a1) + flipBit(carrier, carrier.size() - 1) << kShortHeader + ahrsRow(a1) + ahrsRow(a2)
        << 2 << 1;
    // An intact carrier is taken whole: okCount 3, with no row for the frame inside it.
    QTest::newRow("intact frame carrying a frame: only the carrier")
        << frame(2, a1) + carrier + frame(2, a3) << kShortHeader + ahrsRow(a1) + ahrsRow(a3) << 3 << 0;
    // A short payload never shows the previous frame's bytes.
    QByteArray shortAhrs = a2.left(20);
    shortAhrs.append(QByteArray(24, '\0'));
    QTest::newRow("short payload reads zeros beyond its end")
        << frame(3, m1) + frame(3, m2) + frame(2, a2.left(20))
        << kShortHeader + ahrsRow(m1) + ahrsRow(m2) + ahrsRow(shortAhrs) << 3 << 0;
}

void TestRecordDecoder::decode() {
    QFETCH(QByteArray, capture);
    QFETCH(QByteArray, output);
    QFETCH(int, okCount);
    QFETCH(int, errorCount);

    QTemporaryDir dir;
    const QString source = dir.filePath("run.dat");
    QVERIFY(writeFile(source, capture));
    QVector<int> progress;
    std::atomic<bool> stop{false};
    DecodeCallbacks callbacks;
    callbacks.progress = [&](int percent) { progress << percent; };
    const DecodeOutcome outcome =
        decodeRecordedFile(source, dir.path(), RecordDecoder::Ahrs, stop, callbacks);

    // The output path is reported even when no file was made.
    QCOMPARE(outcome.outputPath, dir.filePath("output_run.txt"));
    QCOMPARE(QFile::exists(outcome.outputPath), !output.isNull());
    QCOMPARE(readFile(outcome.outputPath), output);
    QCOMPARE(int(outcome.okCount), okCount);
    QCOMPARE(int(outcome.errorCount), errorCount);
    QVERIFY(outcome.outputError.isEmpty());
    // Even an empty source ends with a 100 report, so progress is never empty here.
    QCOMPARE(progress.last(), 100);
    // With no good frame the result is NoFrames with kNoFrames, otherwise Decoded with the error
    // count, then the ok count.
    if (okCount == 0) {
        QCOMPARE(outcome.result, DecodeOutcome::NoFrames);
        QCOMPARE(outcome.finalText, kNoFrames);
    } else {
        QCOMPARE(outcome.result, DecodeOutcome::Decoded);
        QCOMPARE(outcome.finalText,
                 QString::fromUtf8("解码完成，解码误码数：%1,解码成功数：%2").arg(errorCount).arg(okCount));
    }
}

// Pieces of up to 1000 bytes and payloads taken in one go must cut exactly as byte-by-byte feeding.
void TestRecordDecoder::piecesGiveTheSameResultAsSingleBytes() {
    QTemporaryDir dir;
    const QByteArray capture = mixedCapture(600);
    // The 0x0109 frames of about 1170 bytes push the capture past 50000 bytes.
    QVERIFY(capture.size() > 50000);
    QVERIFY(writeFile(dir.filePath("mixed.dat"), capture));
    std::atomic<bool> stop{false};
    const DecodeOutcome whole =
        decodeRecordedFile(dir.filePath("mixed.dat"), dir.path(), RecordDecoder::Ahrs, stop);

    const QString bytewisePath = dir.filePath("bytewise.txt");
    quint32 ok = 0, errors = 0;
    {
        RecordDecoder decoder(bytewisePath, RecordDecoder::Ahrs);
        for (char byte : capture) {
            const quint8 b = quint8(byte);
            decoder.feed(&b, 1);
        }
        decoder.finish();
        ok = decoder.okCount();
        errors = decoder.errorCount();
    }
    // These floors make sure the resync paths were really exercised, so equal counts are not
    // vacuous.
    QVERIFY(whole.errorCount > 10);
    QVERIFY(whole.okCount > 500);
    QCOMPARE(whole.okCount, ok);
    QCOMPARE(whole.errorCount, errors);
    QCOMPARE(readFile(whole.outputPath), readFile(bytewisePath));
}

// A recording of the simulator's clean stream decodes byte for byte into its known rows.
void TestRecordDecoder::cleanRecordingDecodesAsBefore() {
    QTemporaryDir dir;
    QVERIFY(QFile::copy(QFINDTESTDATA("data/cleanstream.dat"), dir.filePath("cleanstream.dat")));
    std::atomic<bool> stop{false};
    const DecodeOutcome outcome =
        decodeRecordedFile(dir.filePath("cleanstream.dat"), dir.path(), RecordDecoder::Ahrs, stop);
    // okCount counts every good frame, including those of ids that add no row.
    QCOMPARE(outcome.okCount, 843u);
    QCOMPARE(outcome.errorCount, 0u);
    const QByteArray decoded = readFile(outcome.outputPath);
    QVERIFY(decoded.count('\n') > 600);
    QVERIFY(decoded == readFile(QFINDTESTDATA("data/cleanstream-decoded.txt")));
}

void TestRecordDecoder::longRecordingKeepsItsRowsInOrder_data() {
    QTest::addColumn<bool>("throughFile");
    QTest::newRow("file, with report points") << true;
    QTest::newRow("fed whole, no flush before the end") << false;
}

// Many batches of rows pass between the decoder's two threads; not one row is lost, doubled or
// moved, whether reports flush the file as it goes or nothing does until the end.
void TestRecordDecoder::longRecordingKeepsItsRowsInOrder() {
    QFETCH(bool, throughFile);
    QTemporaryDir dir;
    QByteArray capture;
    QByteArray expected = kShortHeader;
    // kind = i % 40. Kind 39 is 0x0109; kinds 3, 10, 17, 24, 31 and 38 are id 34 with no row; the
    // rest alternate 0x0002 and 0x0003 by parity, so all 40000 count as ok.
    for (int i = 0; i < 40000; ++i) {
        const int kind = i % 40;
        if (kind == 39) {
            const QByteArray p = gpsUwbPayload(i);
            capture += frame(0x0109, p);
            expected += gpsUwbRow(p);
        } else if (kind % 7 == 3) {
            capture += frame(34, QByteArray(13, char(i)));
        } else {
            const QByteArray p = ahrsPayload(quint32(i), float(i) * 0.013f, kind % 2 == 1);
            capture += frame(kind % 2 == 1 ? 3 : 2, p);
            expected += ahrsRow(p);
        }
    }
    const QString outputPath = dir.filePath("output_long.txt");
    if (throughFile) {
        // decodeRecordedFile names its output after long.dat, which is the same outputPath the
        // other branch writes.
        QVERIFY(writeFile(dir.filePath("long.dat"), capture));
        std::atomic<bool> stop{false};
        const DecodeOutcome outcome =
            decodeRecordedFile(dir.filePath("long.dat"), dir.path(), RecordDecoder::Ahrs, stop);
        QCOMPARE(outcome.okCount, 40000u);
        QVERIFY(outcome.outputError.isEmpty());
    } else {
        RecordDecoder decoder(outputPath, RecordDecoder::Ahrs);
        decoder.feed(reinterpret_cast<const quint8*>(capture.constData()), quint32(capture.size()));
        decoder.finish();
        // The decoder stays alive past this point, so close writes the file out before it is read.
        decoder.close();
        QCOMPARE(decoder.okCount(), 40000u);
    }
    const QByteArray decoded = readFile(outputPath);
    QCOMPARE(decoded.size(), expected.size());
    QVERIFY(decoded == expected);
}

void TestRecordDecoder::failuresAreLogged() {
    QTemporaryDir dir;
    const QByteArray bad = flipBit(frame(2, ahrsPayload(1, 1, false)), 30);
    // The lone AA 00 accounts for the one sync failure and the empty id-9 frame for the length
    // failure. The flipped payload byte in bad gives the check failure.
    const QByteArray capture = QByteArray::fromHex("AA00") + frame(9, QByteArray()) + bad;
    QVERIFY(writeFile(dir.filePath("f.dat"), capture));
    std::atomic<bool> stop{false};
    decodeRecordedFile(dir.filePath("f.dat"), dir.path(), RecordDecoder::Ahrs, stop);
    const QStringList lines = logLines();
    QCOMPARE(lines.filter("sync failed").size(), 1);
    QCOMPARE(lines.filter("length failed").size(), 1);
    QCOMPARE(lines.filter("decode_data_type: 0").size(), 1);
    // The received check value is the frame's last four bytes; the log line shows it before a
    // comma and ends with 44, the payload size.
    const quint32 received = get<quint32>(bad, bad.size() - 4);
    const QStringList crc = lines.filter(QString::fromUtf8("失败%1,").arg(received));
    QCOMPARE(crc.size(), 1);
    QVERIFY2(crc.first().endsWith(",44"), qPrintable(crc.first()));
}

// The first report comes at byte 1000 with the counts at that point, and the rows decoded so
// far are already in the file.
void TestRecordDecoder::reportsComeAtThousandBytes() {
    QTemporaryDir dir;
    QByteArray capture;
    for (quint32 i = 0; i < 50; ++i)
        capture += frame(2, ahrsPayload(i, 1.5f, false)); // 54 bytes each: 18 frames end before byte 1000
    QVERIFY(writeFile(dir.filePath("r.dat"), capture));
    QStringList statuses;
    QVector<int> progress;
    QByteArray fileAtFirstReport;
    std::atomic<bool> stop{false};
    DecodeCallbacks callbacks;
    callbacks.status = [&](const QString& text) {
        // The file is read at the first report, proving the rows were written out by then.
        if (statuses.isEmpty())
            fileAtFirstReport = readFile(dir.filePath("output_r.txt"));
        statuses << text;
    };
    callbacks.progress = [&](int percent) { progress << percent; };
    const DecodeOutcome outcome =
        decodeRecordedFile(dir.filePath("r.dat"), dir.path(), RecordDecoder::Ahrs, stop, callbacks);

    QVERIFY(!statuses.isEmpty());
    QCOMPARE(statuses.first(), QString::fromUtf8("正在解码中..，解码误码数：0,解码成功数：18"));
    QCOMPARE(progress.first(), int(1000.0f / 2700.0f * 100.0f));
    QCOMPARE(progress.last(), 100);
    // The final 100 comes without a status, hence one more progress report than status reports.
    QCOMPARE(progress.size(), statuses.size() + 1);
    QByteArray expected = kShortHeader;
    for (quint32 i = 0; i < 18; ++i)
        expected += ahrsRow(ahrsPayload(i, 1.5f, false));
    QCOMPARE(fileAtFirstReport, expected);
    QCOMPARE(outcome.okCount, 50u);
}

void TestRecordDecoder::stopTakesEffectBeforeTheNextByte() {
    QTemporaryDir dir;
    QByteArray capture;
    // 200 frames of 54 bytes make 10800 bytes, so the report at byte 1000 shows int(9.26) = 9.
    for (quint32 i = 0; i < 200; ++i)
        capture += frame(2, ahrsPayload(i, float(i), false));
    QVERIFY(writeFile(dir.filePath("s.dat"), capture));
    std::atomic<bool> stop{false};
    QVector<int> progress;
    DecodeCallbacks callbacks;
    // Stop is raised at the first report, so no byte after byte 1000 is decoded: 18 rows, then the
    // 100 report.
    callbacks.status = [&](const QString&) { stop = true; };
    callbacks.progress = [&](int percent) { progress << percent; };
    const DecodeOutcome outcome =
        decodeRecordedFile(dir.filePath("s.dat"), dir.path(), RecordDecoder::Ahrs, stop, callbacks);

    QByteArray expected = kShortHeader;
    for (quint32 i = 0; i < 18; ++i)
        expected += ahrsRow(ahrsPayload(i, float(i), false));
    QCOMPARE(outcome.okCount, 18u);
    QCOMPARE(readFile(outcome.outputPath), expected);
    QCOMPARE(progress, (QVector<int>{int(1000.0f / 10800.0f * 100.0f), 100}));
    // A stopped run still ends with the completion text and the counts reached.
    QCOMPARE(outcome.finalText, QString::fromUtf8("解码完成，解码误码数：0,解码成功数：18"));
}

void TestRecordDecoder::redecodingLeavesNoStaleText() {
    QTemporaryDir dir;
    // A 100000-byte file already there must be cut down to the two new rows.
    QVERIFY(writeFile(dir.filePath("output_x.txt"), QByteArray(100000, 'z')));
    const QByteArray a = ahrsPayload(9, 2, false);
    QVERIFY(writeFile(dir.filePath("x.dat"), frame(2, a) + frame(2, a)));
    std::atomic<bool> stop{false};
    decodeRecordedFile(dir.filePath("x.dat"), dir.path(), RecordDecoder::Ahrs, stop);
    QCOMPARE(readFile(dir.filePath("output_x.txt")), kShortHeader + ahrsRow(a) + ahrsRow(a));
}

void TestRecordDecoder::unreadableSource() {
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.dat");
    QVector<int> progress;
    std::atomic<bool> stop{false};
    DecodeCallbacks callbacks;
    callbacks.progress = [&](int percent) { progress << percent; };
    const DecodeOutcome outcome =
        decodeRecordedFile(missing, dir.path(), RecordDecoder::Ahrs, stop, callbacks);
    QCOMPARE(outcome.result, DecodeOutcome::SourceUnreadable);
    QVERIFY2(outcome.finalText.startsWith(QString::fromUtf8("打不开文件")) &&
                 outcome.finalText.contains(missing),
             qPrintable(outcome.finalText));
    // An unreadable source gives no progress report and no output file.
    QVERIFY(progress.isEmpty());
    QVERIFY(!QFile::exists(outcome.outputPath));
    QCOMPARE(logLines().filter(QString::fromUtf8("打不开文件")).size(), 1);
}

void TestRecordDecoder::readErrorIsNoEndOfFile() {
    QTemporaryDir dir;
    QByteArray bytes;
    for (int i = 0; i < 3; ++i)
        bytes += frame(2, ahrsPayload(quint32(i), float(i), false));
    BreakingDevice source(bytes);
    // Unbuffered opening sends each read straight to readData, so the -1 arrives right after the
    // last byte.
    QVERIFY(source.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    std::atomic<bool> stop{false};
    const DecodeOutcome outcome =
        decodeRecordedStream(source, 0, dir.filePath("output_broken.txt"), RecordDecoder::Ahrs, stop);
    // All three frames decode, yet the result is ReadFailed, and the text must show the device's
    // error and not the completion text.
    QCOMPARE(outcome.result, DecodeOutcome::ReadFailed);
    QCOMPARE(outcome.okCount, 3u);
    QVERIFY2(outcome.finalText.contains(QString::fromUtf8("读取文件出错")) &&
                 outcome.finalText.contains("Input/output error") &&
                 !outcome.finalText.contains(QString::fromUtf8("解码完成")),
             qPrintable(outcome.finalText));
}

// Each good frame tries to open the output again; the counts alone would read as success.
void TestRecordDecoder::unwritableOutputIsReported() {
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("w.dat"), frame(2, ahrsPayload(1, 1, false)).repeated(3)));
    std::atomic<bool> stop{false};
    // The output directory does not exist, so the output cannot be opened. The counts and result
    // still read as a success, and only outputError and the path in the final text reveal the
    // problem.
    const QString destDir = dir.filePath("no-such-dir");
    const DecodeOutcome outcome =
        decodeRecordedFile(dir.filePath("w.dat"), destDir, RecordDecoder::Ahrs, stop);
    QCOMPARE(outcome.result, DecodeOutcome::Decoded);
    QCOMPARE(outcome.okCount, 3u);
    QVERIFY(!outcome.outputError.isEmpty());
    QVERIFY2(outcome.finalText.startsWith(QString::fromUtf8("解码完成，解码误码数：0,解码成功数：3")) &&
                 outcome.finalText.contains(outcome.outputPath),
             qPrintable(outcome.finalText));
    QCOMPARE(logLines().filter(QString::fromUtf8("打不开文件")).size(), 3);
}

QTEST_GUILESS_MAIN(TestRecordDecoder)
#include "tst_recorddecoder.moc"
