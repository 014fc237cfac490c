/*
 * Checks the text form of a long command. A frame is written as two-digit hex pairs, and such text
 * is read back into an id and six parameters. Typed text is also checked against its CRC, which
 * yields an outcome, a message for the user and a log line. Parsing skips what it cannot read and
 * leaves missing fields at zero. The check sorts text into empty, unknown characters, too short,
 * too few parts, too few bytes, failed or passed. Most cases start from the version request frame,
 * so the expected CRCs come from the frame builder itself.
 */
#include "core/frames.h"
#include "core/longcommandtext.h"

#include <QtTest>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

namespace {

const QByteArray kVersionRequest = frames::buildLongCommand(1, 0, 0, 0, 0, 0, 0);
// The frame's last four bytes, BD DB 31 34, read as a little-endian word. The log prints this
// value as 875682749.
constexpr quint32 kVersionRequestCrc = 0x3431DBBD;

QString versionRequestText(char separator) {
    return hexPairsText(kVersionRequest, separator);
}

} // namespace

// Lets the outcome enum serve as a data column in check_data.
Q_DECLARE_METATYPE(LongCommandCheck::Outcome)

class TestLongCommandText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hexPairs();
    void parse_data();
    void parse();
    void check_data();
    void check();
    void checkCrcs();
    void checkLogLines();
};

void TestLongCommandText::hexPairs() {
    const QString commas = versionRequestText(',');
    QVERIFY(commas.startsWith("55,AA,01,00,18,00,00,"));
    QVERIFY(commas.endsWith(",00,BD,DB,31,34"));
    // 34 bytes give 33 separators, with none at the end.
    QCOMPARE(commas.count(','), 33);
    // Digits come out in upper case, whatever the case of the input.
    QCOMPARE(hexPairsText(QByteArray::fromHex("0a1bff"), ' '), QString("0A 1B FF"));
}

void TestLongCommandText::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint16>("id");
    QTest::addColumn<float>("p1");
    QTest::addColumn<float>("p2");
    QTest::addColumn<quint32>("p3");
    QTest::addColumn<quint32>("p4");
    QTest::addColumn<qint32>("p5");
    QTest::addColumn<qint32>("p6");

    // 0xFFFFFFFF comes back through the signed p5 as -1.
    const QByteArray frame = frames::buildLongCommand(30004, 1.5f, -0.25f, 21, 4000000000u, 0xFFFFFFFFu, 7);
    QTest::newRow("generated frame") << hexPairsText(frame, ',') << quint16(30004) << 1.5f << -0.25f << 21u
                                     << 4000000000u << -1 << 7;
    // "zz" is skipped, so 0E lands on the id's low byte; "1FF" gives its low byte.
    QTest::newRow("bad parts skipped, short text")
        << "55,zz,AA,0E,1FF,,18" << quint16(0xFF0E) << 0.0f << 0.0f << 0u << 0u << 0 << 0;
    // The four 0x11 bytes after the CRC leave every field as built.
    QTest::newRow("bytes past the 34th ignored")
        << hexPairsText(frames::buildLongCommand(6, 0, 0, 3, 0, 0, 0) + QByteArray(4, char(0x11)), ',')
        << quint16(6) << 0.0f << 0.0f << 3u << 0u << 0 << 0;
    // When no byte can be read, every field stays zero.
    QTest::newRow("nothing hexadecimal") << "x,y" << quint16(0) << 0.0f << 0.0f << 0u << 0u << 0 << 0;
}

void TestLongCommandText::parse() {
    QFETCH(QString, text);
    const LongCommandFields fields = parseLongCommandText(text);
    QTEST(fields.id, "id");
    QTEST(fields.params.p1, "p1");
    QTEST(fields.params.p2, "p2");
    QTEST(fields.params.p3, "p3");
    QTEST(fields.params.p4, "p4");
    QTEST(fields.params.p5, "p5");
    QTEST(fields.params.p6, "p6");
}

void TestLongCommandText::check_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<LongCommandCheck::Outcome>("outcome");
    QTest::addColumn<QString>("userText");

    const QString passed = QString::fromUtf8("校验通过");
    const QString failed = QString::fromUtf8("校验失败");
    const QString unknown = QString::fromUtf8("未知字符,请保持格式一致,以逗号(,)或者空格( )分割");

    QTest::newRow("generated, commas") << versionRequestText(',') << LongCommandCheck::Passed << passed;
    QTest::newRow("spaces") << versionRequestText(' ') << LongCommandCheck::Passed << passed;
    QString mixed = versionRequestText(' ');
    // Index 2 is the space after 55 and index 8 the space after 01, so commas, spaces and a run of
    // mixed separators all sit in one text.
    mixed.replace(2, 1, ",").replace(8, 1, ", \n\t");
    QTest::newRow("commas, spaces and line breaks mixed") << mixed << LongCommandCheck::Passed << passed;
    QTest::newRow("lower case") << versionRequestText(' ').toLower() << LongCommandCheck::Passed << passed;
    QString changed = versionRequestText(' ');
    // Index 6 holds the id's low byte. Changing 01 to 02 means the stored CRC no longer matches.
    changed.replace(6, 2, "02");
    QTest::newRow("one byte changed") << changed << LongCommandCheck::Failed << failed;
    QTest::newRow("five bytes") << "55 AA 01 00 18" << LongCommandCheck::TooFewBytes << failed;
    QTest::newRow("empty") << "" << LongCommandCheck::Empty << QString::fromUtf8("命令不能为空");
    QTest::newRow("not hexadecimal") << "55 AA 0G 00 18 00" << LongCommandCheck::UnknownCharacters << unknown;
    QTest::newRow("semicolons") << "55;AA;01;00;18;00" << LongCommandCheck::UnknownCharacters << unknown;
    // One digit fewer than the five-byte case turns the outcome from too few bytes into too short.
    QTest::newRow("nine digits") << "55 AA 01 00 1" << LongCommandCheck::TooShort
                                 << QString::fromUtf8("检验字符串长度过短");
    QTest::newRow("white space only")
        << " \n " << LongCommandCheck::TooShort << QString::fromUtf8("检验字符串长度过短");
    // Four groups of several bytes each fail as too few parts, yet the user is shown the
    // unknown-characters text.
    QTest::newRow("four groups") << "55AA 0100 1800 BDDB3134" << LongCommandCheck::TooFewParts << unknown;
}

void TestLongCommandText::check() {
    QFETCH(QString, text);
    const LongCommandCheck result = checkLongCommandText(text);
    QTEST(result.outcome, "outcome");
    QTEST(result.userText(), "userText");
}

void TestLongCommandText::checkCrcs() {
    const LongCommandCheck good = checkLongCommandText(versionRequestText(','));
    QCOMPARE(good.computedCrc, kVersionRequestCrc);
    QCOMPARE(good.receivedCrc, kVersionRequestCrc);

    QString text = versionRequestText(',');
    // The last pair 34 becomes 35, which changes only the top byte of the received CRC. The
    // computed CRC is unchanged.
    text.replace(text.size() - 2, 2, "35");
    const LongCommandCheck bad = checkLongCommandText(text);
    QCOMPARE(bad.computedCrc, kVersionRequestCrc);
    QCOMPARE(bad.receivedCrc, 0x3531DBBDu);
}

void TestLongCommandText::checkLogLines() {
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
    auto logger = std::make_shared<spdlog::logger>("dazi", sink);
    // The level name before each message lets the test tell info lines from debug lines.
    logger->set_pattern("%l %v");
    logger->set_level(spdlog::level::debug);
    spdlog::set_default_logger(logger);

    checkLongCommandText(versionRequestText(' ')).log();
    QString broken = versionRequestText(' ');
    // The first byte becomes 56, so the check fails, while the received CRC, still 875682749, ends
    // the line.
    broken.replace(0, 2, "56");
    checkLongCommandText(broken).log();
    checkLongCommandText("55 AA 01 00 18").log();
    checkLongCommandText("").log();

    QStringList lines;
    for (const std::string& line : sink->last_formatted())
        lines.append(QString::fromStdString(line).trimmed());
    // Four checks produce only three lines, because the empty text logs nothing.
    QCOMPARE(lines.size(), 3);
    // A passed check logs SUCCESS followed by the two CRCs in decimal, separated by tabs.
    QVERIFY2(lines[0].startsWith("info ") && lines[0].endsWith("SUCCESS\t875682749\t875682749"),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith("info ") && lines[1].contains("FAILED\t") &&
                 lines[1].endsWith("\t875682749"),
             qPrintable(lines[1]));
    // Too few bytes is logged at debug level, naming the size test it failed.
    QVERIFY2(lines[2].startsWith("debug ") && lines[2].endsWith("FAILED list.size() <= 5"),
             qPrintable(lines[2]));
}

QTEST_APPLESS_MAIN(TestLongCommandText)
#include "tst_longcommandtext.moc"
