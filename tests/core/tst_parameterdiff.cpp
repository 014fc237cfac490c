// Golden parameter tables and their comparison with a module's table: both file formats, entries
// a file does not name, the CRC entry, exact codes against tolerant measured values, and the
// export round trips (the module's own export never differs; the full-precision file is exact).

#include "core/goldentable.h"
#include "core/parameterdiff.h"
#include "core/parameterfile.h"

#include <QTextCodec>
#include <QtTest>
#include <cstring>

namespace {

// A plausible module table: codes, biases and angles, filter constants, and a CRC pattern.
QMap<quint32, float> moduleTable() {
    // Fills every index from 0 to 126, so the diff sees a full table before selected entries get
    // realistic values.
    QMap<quint32, float> table;
    for (quint32 index = 0; index < 127; ++index)
        table.insert(index, 0.0f);
    table[0] = 1030;
    table[3] = 115200;
    table[4] = 101;
    table[8] = 0.0123456f;
    table[9] = -0.008f;
    table[10] = -0.0f; // its own bit pattern
    table[16] = 1.75f;
    table[21] = 100;
    table[31] = 0x22;
    table[87] = 0.000123456f;
    table[118] = 12345.678f;
    quint32 crc = 0x7FC12345; // a NaN pattern, as the CRC entry often is
    // memcpy stores the bit pattern itself. Assigning the integer would convert it to a number and
    // lose the pattern.
    std::memcpy(&table[126], &crc, sizeof crc);
    return table;
}

// A parse failure yields an empty table and the error is dropped, so a test that uses this fails
// on its comparisons instead of on an empty optional.
GoldenTable parsed(const QByteArray& bytes) {
    QString error;
    const std::optional<GoldenTable> table = GoldenTable::parse(bytes, &error);
    return table.value_or(GoldenTable());
}

} // namespace

class TestParameterDiff : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsBothFormats_data();
    void readsBothFormats();
    void refusesMalformedFiles_data();
    void refusesMalformedFiles();
    void notesEveryLineNotUsed();
    void versionWordsAreNeverWritten();
    void halfUnitOfLastDigit_data();
    void halfUnitOfLastDigit();
    void matches_data();
    void matches();
    void moduleExportNeverDiffers();
    void fullPrecisionFileIsExact();
    void differencesAndTheTableToWrite();
};

void TestParameterDiff::readsBothFormats_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<quint32>>("indexes");
    QTest::addColumn<QList<float>>("values");
    // The export form is "index,value". The blank line is ignored and the line for 126 is not
    // read, so only indexes 0, 3, 8 and 90 remain.
    QTest::newRow("export, GBK, CRC line skipped")
        << QByteArray("0,1030\n3,115200\n8,0\n\n90,0.12346\n126,2143364933\n") << QList<quint32>{0, 3, 8, 90}
        << QList<float>{1030, 115200, 0, 0.12346f};
    QTest::newRow("export with blanks and CRLF")
        << QByteArray(" 3 , 9600 \r\n21,50\r\n") << QList<quint32>{3, 21} << QList<float>{9600, 50};
    // The named form maps BAUD_RATE to 3, GYRO_BIAS_X to 8 and IMU_ODR to 21. The "end" line has
    // no colon and stops reading, so LP_CONFIG_REG:3 never reaches entry 31.
    QTest::newRow("parameter file: unknown names dropped, later line wins, bad value skipped")
        << QByteArray("BAUD_RATE:230400\n GYRO_BIAS_X : 0.5\nNOT_A_PARAMETER:7\nIMU_ODR:fast\nIMU_ODR:50\n"
                      "flash_crc32:1\nend\nLP_CONFIG_REG:3\n")
        << QList<quint32>{3, 8, 21} << QList<float>{230400, 0.5f, 50};
    // Names from the parameter table page are read too: Serial_Baud gives 3 and Max_Calib_Temp
    // gives 13. The values come back in ascending index order.
    QTest::newRow("names of the parameter table page")
        << QByteArray("Max_Calib_Temp:90\nGYRO_BIAS_X:0.5\nSerial_Baud:9600\n") << QList<quint32>{3, 8, 13}
        << QList<float>{9600, 0.5f, 90};
    // A "# names:" header settles a name both maps know: the page's map puts LOW_POWER_MODE at 22,
    // the files' map at 40.
    QTest::newRow("a name of both maps, the page's said")
        << QByteArray("# names: table\nLOW_POWER_MODE:1\n") << QList<quint32>{22} << QList<float>{1};
    QTest::newRow("a name of both maps, the files' said")
        << QByteArray("# names: file\nLOW_POWER_MODE:1\n") << QList<quint32>{40} << QList<float>{1};
}

void TestParameterDiff::readsBothFormats() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<quint32>, indexes);
    QFETCH(QList<float>, values);
    QString error;
    const std::optional<GoldenTable> table = GoldenTable::parse(bytes, &error);
    QVERIFY2(table, qPrintable(error));
    // values() is keyed by index, so keys and values come out in ascending index order, matching
    // the expected lists.
    QCOMPARE(table->values().keys(), indexes);
    QCOMPARE(table->values().values(), values);
    // Entries the file does not name are not in it, never 0.
    QVERIFY(!table->contains(1));
    QVERIFY(!table->contains(126));
}

void TestParameterDiff::refusesMalformedFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    // Errors are matched by substring, so each row only needs the part that names the line or the
    // kind of fault.
    QTest::newRow("value not a number") << QByteArray("0,1\n1,x\n") << "第2行";
    // The table holds indexes 0 to 126, so 127 is past its end.
    QTest::newRow("index past the table") << QByteArray("0,1\n127,5\n") << "第2行";
    QTest::newRow("three fields") << QByteArray("3,115200,baud\n") << "第1行";
    // Unknown names are dropped when another line is usable, but a file with no known name at all
    // is refused.
    QTest::newRow("no parameter name") << QByteArray("FOO:1\n") << "配置文件格式不正确";
    QTest::newRow("empty") << QByteArray("\n\n") << "配置文件格式不正确";
    // Non-finite values are refused in both forms, and the message names the line and the text as
    // written.
    QTest::newRow("export value infinite") << QByteArray("0,1\n8,inf\n") << "line 2: inf is not a finite";
    QTest::newRow("export value NaN") << QByteArray("9,nan\n") << "line 1: nan is not a finite";
    QTest::newRow("named value infinite")
        << QByteArray("GYRO_BIAS_X:-inf\n") << "line 1: -inf is not a finite";
    // Without a "# names:" header, a name the two maps place at different entries refuses the
    // whole file.
    QTest::newRow("a name the two maps give different entries")
        << QByteArray("GYRO_BIAS_X:1\nLOW_POWER_MODE:1\n")
        << "line 2: \"LOW_POWER_MODE\" is row 22 on the parameter table page but entry 40 in parameter files";
}

void TestParameterDiff::notesEveryLineNotUsed() {
    QString error;
    const std::optional<GoldenTable> table = GoldenTable::parse(
        "Max_Calib_Temp:90\nMax_Calib_Tmp:80\nIMU_ODR:fast\nIMU_ODR:50\nflash_crc32:1\nIMU_ODR:100\n"
        "a line\nGYRO_BIAS_X:1\n",
        &error);
    QVERIFY2(table, qPrintable(error));
    QCOMPARE(table->values().keys(), (QList<quint32>{13, 21}));
    QCOMPARE(table->notes(),
             (QStringList{
                 "line 2: \"Max_Calib_Tmp\" is not a parameter name", "line 3: \"fast\" is not a number",
                 "line 4: replaced by line 6", "line 5: \"flash_crc32\" is not a parameter a file sets",
                 "line 7: not \"name:value\"; reading stopped here, this line and the later ones were not "
                 "read"}));
}

void TestParameterDiff::refusesMalformedFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QString why;
    QVERIFY(!GoldenTable::parse(bytes, &why));
    QVERIFY2(why.contains(error), qPrintable(why));
}

void TestParameterDiff::halfUnitOfLastDigit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("halfUnit");
    // Half of one unit in the last written digit: "0.01235" ends at 1e-5, giving 0.000005, and
    // "3E2" has its unit at 100, giving 50.
    QTest::newRow("whole") << "115200" << 0.5;
    QTest::newRow("five decimals") << "0.01235" << 0.000005;
    QTest::newRow("negative, trailing point") << "-12." << 0.5;
    QTest::newRow("exponent") << "1.25e-05" << 0.005e-5;
    QTest::newRow("exponent on a whole mantissa") << "3E2" << 50.0;
    QTest::newRow("not a number") << "nan" << 0.0;
}

void TestParameterDiff::halfUnitOfLastDigit() {
    QFETCH(QString, text);
    QFETCH(double, halfUnit);
    // The check is relative, because decimals such as 0.000005 are not exact in double. For nan
    // the bound is 0, so the result must be exactly 0.
    QVERIFY(qAbs(GoldenTable::halfUnitOfLastDigit(text) - halfUnit) <= halfUnit * 1e-9);
}

void TestParameterDiff::matches_data() {
    QTest::addColumn<quint32>("index");
    QTest::addColumn<float>("module");
    QTest::addColumn<QString>("fileText");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<bool>("equal");
    // Indexes 21, 3, 31 and 4 hold codes, compared exactly whatever the tolerance. 100 against 101
    // fails even at 0.5.
    QTest::newRow("code one off at a huge tolerance") << 21u << 100.0f << "101" << 0.5 << false;
    QTest::newRow("baud one off at a huge tolerance") << 3u << 115200.0f << "115201" << 0.5 << false;
    // At a code index, 34.4 does not match 34 even though an export could round it that way.
    QTest::newRow("code rounded by the export") << 31u << 34.4f << "34" << 1e-6 << false;
    QTest::newRow("code equal") << 4u << 101.0f << "101.00000" << 0.0 << true;
    // "0" has a half unit of 0.5, which covers 0.0123456, so an export that rounded the bias to a
    // whole number still matches.
    QTest::newRow("bias rounded to a whole number") << 8u << 0.0123456f << "0" << 1e-6 << true;
    QTest::newRow("bias noise below tolerance") << 8u << 0.0123456f << "0.0123456001" << 1e-6 << true;
    QTest::newRow("bias beyond tolerance") << 8u << 0.0123456f << "0.0123466" << 1e-6 << false;
    QTest::newRow("bias within a looser tolerance") << 8u << 0.0123456f << "0.0123466" << 1e-3 << true;
    // 0.1234567 against 0.12346 differs by about 3.3e-6, more than the tolerance, yet matches. The
    // expected result shows the five decimals' half unit of 5e-6 is allowed.
    QTest::newRow("angle at five decimals") << 90u << 0.1234567f << "0.12346" << 1e-6 << true;
    // 0.12347 differs by about 1.3e-5, beyond both the half unit and the tolerance.
    QTest::newRow("angle off in the last decimal") << 90u << 0.1234567f << "0.12347" << 1e-6 << false;
    QTest::newRow("NaN against a number")
        << 100u << std::numeric_limits<float>::quiet_NaN() << "0" << 1.0 << false;
    QTest::newRow("an infinite file value at any tolerance") << 8u << 0.5f << "inf" << 1.0 << false;
    // An infinite value never matches, even against infinity at zero tolerance.
    QTest::newRow("an infinite module value against infinity")
        << 8u << std::numeric_limits<float>::infinity() << "inf" << 0.0 << false;
    QTest::newRow("an infinite module value against a number")
        << 8u << std::numeric_limits<float>::infinity() << "0.5" << 1.0 << false;
}

void TestParameterDiff::matches() {
    QFETCH(quint32, index);
    QFETCH(float, module);
    QFETCH(QString, fileText);
    QFETCH(double, tolerance);
    QFETCH(bool, equal);
    // Builds the entry as the parser would: the float of the text plus the half unit of its last
    // digit.
    const GoldenTable::Entry file{fileText.toFloat(), GoldenTable::halfUnitOfLastDigit(fileText)};
    QCOMPARE(ParameterDiff::matches(index, module, file, tolerance), equal);
}

void TestParameterDiff::moduleExportNeverDiffers() {
    const QMap<quint32, float> module = moduleTable();
    const GoldenTable exported = parsed(parameterfile::tableExport(module));
    // The export writes 127 lines but reads back as 126 entries, because the CRC entry at 126 is
    // not read.
    QCOMPARE(exported.entries().size(), 126);
    const ParameterDiff diff(module, exported);
    QCOMPARE(diff.rows().size(), 126);
    // On failure the message shows the first differing index.
    QVERIFY2(diff.isEqual(), qPrintable(QString::number(diff.differing().value(0))));
}

void TestParameterDiff::fullPrecisionFileIsExact() {
    const QMap<quint32, float> module = moduleTable();
    const QByteArray bytes = parameterfile::fullPrecisionExport(module);
    const QStringList lines =
        QTextCodec::codecForName("GBK")->toUnicode(bytes).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 127);
    // Ten significant digits print the float nearest 0.0123456, which lies just below it.
    QCOMPARE(lines[8], QString("8,0.0123455999"));
    const GoldenTable read = parsed(bytes);
    for (quint32 index = 0; index < 126; ++index) {
        const float value = read.entry(index).value;
        const float held = module[index];
        // Bitwise comparison, so entry 10 must come back as -0.0. An == test would accept 0.0
        // there as well.
        QVERIFY2(std::memcmp(&value, &held, sizeof value) == 0, qPrintable(lines[int(index)]));
    }
    // Exact at no tolerance: every digit a float needs is in the file.
    QVERIFY(ParameterDiff(module, read, 0).isEqual());
}

void TestParameterDiff::differencesAndTheTableToWrite() {
    const QMap<quint32, float> module = moduleTable();
    const GoldenTable golden = parsed("BAUD_RATE:230400\nGYRO_BIAS_X:0.0123456001\nIMU_ODR:200\n"
                                      "INSTALL_ERR_ALPHA:2.5\nLP_CONFIG_REG:34\n");
    const ParameterDiff diff(module, golden);
    // Entry 8 matches within its noise and LP_CONFIG_REG's 34 equals 0x22 at entry 31. The baud
    // rate, IMU_ODR and INSTALL_ERR_ALPHA differ, at 3, 21 and 16.
    QCOMPARE(diff.differing(), (QList<quint32>{3, 16, 21}));
    // rows() is indexed by entry index, so rows()[8] is entry 8.
    QCOMPARE(diff.rows()[8].state, ParameterDiff::State::Equal);
    QCOMPARE(diff.rows()[0].state, ParameterDiff::State::NotInFile);
    QCOMPARE(diff.rows()[16].moduleValue, 1.75f);
    QCOMPARE(diff.rows()[16].fileValue, 2.5f);

    // Rows 3 and 16 ticked, 21 left: the module's table with those two changed; a row the file
    // does not name keeps the module's value whatever is asked; the CRC is the transfer's.
    const QMap<int, float> table = diff.tableWith({3, 16, 0});
    // Holds entries 0 to 125 only: the CRC at 126 is left to the transfer.
    QCOMPARE(table.size(), 126);
    QCOMPARE(table.value(3), 230400.0f);
    QCOMPARE(table.value(16), 2.5f);
    QCOMPARE(table.value(21), 100.0f);
    QCOMPARE(table.value(0), 1030.0f);
    QCOMPARE(table.value(8), module[8]);
    QVERIFY(!table.contains(126));
}

void TestParameterDiff::versionWordsAreNeverWritten() {
    // A file saved under firmware 1029: its version word is shown, never among what is written.
    const ParameterDiff diff(moduleTable(), parsed("0,1029\n8,0.5\n"));
    QCOMPARE(diff.differing(), (QList<quint32>{8}));
    QCOMPARE(diff.firmwareOwn(), (QList<quint32>{0}));
    QCOMPARE(diff.rows()[0].fileValue, 1029.0f);
    QVERIFY(!diff.isEqual());
    // Entry 0 was asked for but keeps the module's 1030. Firmware-own entries are shown and never
    // written.
    QCOMPARE(diff.tableWith({0, 8}).value(0), 1030.0f);
    // A file whose only difference is the version word still counts as equal.
    QVERIFY(ParameterDiff(moduleTable(), parsed("0,1029\n")).isEqual());
}

QTEST_APPLESS_MAIN(TestParameterDiff)
#include "tst_parameterdiff.moc"
