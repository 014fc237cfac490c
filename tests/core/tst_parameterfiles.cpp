/*
 * Checks the mounting-direction codes, the reading of "name:value" parameter files, the mapping of
 * file names to table indexes and the CSV table export. Each of the 24 codes is checked both ways
 * against its x, y and z directions. Pairs of directions that form no code, and codes outside the
 * table, give the fallback results. Named-value rows pin down which lines are skipped or noted,
 * and where reading stops. The export tests fix the line count, the per-index number format and
 * the bytes written to disk.
 */
#include "core/axledirection.h"
#include "core/parameterfile.h"
#include "core/parameternames.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

using namespace AxleD;

class TestParameterFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void coordinateCodes_data();
    void coordinateCodes();
    void pairsThatAreNoCodeGive101();
    void codesOutsideTheTableGiveNoDirection();
    void namedValues_data();
    void namedValues();
    void unreadableFileGivesNothing();
    void fileNamesMapToIndexes();
    void tableExportLines();
    void tableExportToAFile();
};

void TestParameterFiles::coordinateCodes_data() {
    QTest::addColumn<quint32>("code");
    QTest::addColumn<quint32>("x");
    QTest::addColumn<quint32>("y");
    QTest::addColumn<quint32>("z");
    // The mounting table as the module's manual gives it, Z included.
    const quint32 rows[][4] = {
        {101, PlusX, PlusY, PlusZ},    {102, MinusX, MinusY, PlusZ},  {103, MinusY, PlusX, PlusZ},
        {104, PlusY, MinusX, PlusZ},   {105, MinusX, PlusY, MinusZ},  {106, PlusX, MinusY, MinusZ},
        {107, PlusY, PlusX, MinusZ},   {108, MinusY, MinusX, MinusZ}, {109, MinusZ, PlusY, PlusX},
        {110, PlusZ, MinusY, PlusX},   {111, PlusY, PlusZ, PlusX},    {112, MinusY, MinusZ, PlusX},
        {113, PlusZ, PlusY, MinusX},   {114, MinusZ, MinusY, MinusX}, {115, MinusY, PlusZ, MinusX},
        {116, PlusY, MinusZ, MinusX},  {117, MinusX, PlusZ, PlusY},   {118, PlusX, MinusZ, PlusY},
        {119, PlusZ, PlusX, PlusY},    {120, MinusZ, MinusX, PlusY},  {121, PlusX, PlusZ, MinusY},
        {122, MinusX, MinusZ, MinusY}, {123, MinusZ, PlusX, MinusY},  {124, PlusZ, MinusX, MinusY},
    };
    // addRow names each row by its code, so a failure shows which code broke.
    for (const auto& row : rows)
        QTest::addRow("%u", row[0]) << row[0] << row[1] << row[2] << row[3];
}

void TestParameterFiles::coordinateCodes() {
    QFETCH(quint32, code);
    QFETCH(quint32, x);
    QFETCH(quint32, y);
    QFETCH(quint32, z);
    // The code is computed from x and y alone. Z has to follow by the right-hand rule, and each
    // axis decoder must invert the code.
    QCOMPARE(coordinateCode(x, y), code);
    QCOMPARE(rightHandZ(x, y), z);
    QCOMPARE(AxleXDirection().directionOfCode(code), x);
    QCOMPARE(AxleYDirection().directionOfCode(code), y);
    QCOMPARE(AxleZDirection().directionOfCode(code), z);
}

void TestParameterFiles::pairsThatAreNoCodeGive101() {
    for (quint32 x = 0; x < kDirectionCount; ++x) {
        for (quint32 y = 0; y < kDirectionCount; ++y) {
            // Pairs that include Reset, repeat an axis or use opposite axes span no frame. They
            // give kFirstCode and a Z of Reset. Other pairs are checked by the table above.
            if (x == Reset || y == Reset || x == y || opposite(x) == y) {
                QCOMPARE(coordinateCode(x, y), kFirstCode);
                QCOMPARE(rightHandZ(x, y), quint32(Reset));
            }
        }
    }
}

void TestParameterFiles::codesOutsideTheTableGiveNoDirection() {
    // 100 and 125 lie just outside the codes 101 to 124. 0 and the largest quint32 test the
    // extremes.
    for (quint32 code : {0u, 100u, 125u, 0xFFFFFFFFu}) {
        QCOMPARE(AxleXDirection().directionOfCode(code), quint32(Reset));
        QCOMPARE(AxleYDirection().directionOfCode(code), quint32(Reset));
        QCOMPARE(AxleZDirection().directionOfCode(code), quint32(Reset));
    }
}

using NamedValues = QMap<QString, float>;

void TestParameterFiles::namedValues_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<NamedValues>("expected");
    QTest::addColumn<QStringList>("notes");
    QTest::newRow("two lines") << QByteArray("BAUD_RATE:115200\nIMU_ODR: 100\n")
                               << NamedValues{{"BAUD_RATE", 115200.0f}, {"IMU_ODR", 100.0f}} << QStringList{};
    // A line that does not split at exactly one ':' ends reading and adds one note, so the text
    // after it is lost.
    QTest::newRow("line without ':' stops reading")
        << QByteArray("BAUD_RATE:9600\nno separator here\nIMU_ODR:50\n")
        << NamedValues{{"BAUD_RATE", 9600.0f}}
        << QStringList{"第2行：不是“名称:数值”，读取在此停止，此行及以后各行未读取"};
    QTest::newRow("two ':' stop reading")
        << QByteArray("A:1:2\nIMU_ODR:50\n") << NamedValues{}
        << QStringList{"第1行：不是“名称:数值”，读取在此停止，此行及以后各行未读取"};
    // Blank lines at the end are ignored, but a blank line followed by more text stops reading
    // there, as the next row shows.
    QTest::newRow("blank lines at the end lose nothing")
        << QByteArray("IMU_ODR:50\n\n  \n") << NamedValues{{"IMU_ODR", 50.0f}} << QStringList{};
    QTest::newRow("a blank line before text stops reading")
        << QByteArray("IMU_ODR:50\n\nBAUD_RATE:9600\n") << NamedValues{{"IMU_ODR", 50.0f}}
        << QStringList{"第2行：不是“名称:数值”，读取在此停止，此行及以后各行未读取"};
    QTest::newRow("bad number skips the line")
        << QByteArray("BAUD_RATE:fast\nIMU_ODR:50\n") << NamedValues{{"IMU_ODR", 50.0f}}
        << QStringList{"第1行：数值“fast”不是数字，已跳过"};
    QTest::newRow("later duplicate wins")
        << QByteArray("IMU_ODR:50\nIMU_ODR:200\n") << NamedValues{{"IMU_ODR", 200.0f}}
        << QStringList{"第1行：“IMU_ODR”被第2行的值取代"};
    // Unlike GoldenTable, this reader keeps unknown names in its values and only notes them.
    QTest::newRow("unknown name is kept but noted") << QByteArray("IMU_0DR:50\nBAUD_RATE:9600\n")
                                                    << NamedValues{{"IMU_0DR", 50.0f}, {"BAUD_RATE", 9600.0f}}
                                                    << QStringList{"第1行：“IMU_0DR”不是参数名，已跳过"};
    QTest::newRow("notes in line order, the stop last")
        << QByteArray("IMU_ODR:1\nX:2\nIMU_ODR:3\nBAUD_RATE:?\nend\n")
        << NamedValues{{"IMU_ODR", 3.0f}, {"X", 2.0f}}
        << QStringList{"第1行：“IMU_ODR”被第3行的值取代", "第2行：“X”不是参数名，已跳过",
                       "第4行：数值“?”不是数字，已跳过",
                       "第5行：不是“名称:数值”，读取在此停止，此行及以后各行未读取"};
    // Spaces and tabs around a name are trimmed. Text mode turns CRLF into LF on read.
    QTest::newRow("white space in names simplified, CR LF lines")
        << QByteArray("  GYRO_STD \t: 0.00125\r\nLP_CONFIG_REG:176\r\n")
        << NamedValues{{"GYRO_STD", 0.00125f}, {"LP_CONFIG_REG", 176.0f}} << QStringList{};
    QTest::newRow("empty file") << QByteArray() << NamedValues{} << QStringList{};
}

void TestParameterFiles::namedValues() {
    QFETCH(QByteArray, file);
    QFETCH(NamedValues, expected);
    QFETCH(QStringList, notes);
    QBuffer buffer(&file);
    // The buffer wraps the row's bytes, so the parser reads them as it would read a file opened in
    // text mode.
    QVERIFY(buffer.open(QIODevice::ReadOnly | QIODevice::Text));
    const parameterfile::NamedValuesFile read = parameterfile::parseNamedValues(buffer);
    QCOMPARE(read.values(), expected);
    QCOMPARE(read.notes, notes);
}

void TestParameterFiles::unreadableFileGivesNothing() {
    QTemporaryDir dir;
    // The path lies in a new, empty directory and so cannot exist. The result is no entries and a
    // single note.
    const parameterfile::NamedValuesFile read = parameterfile::readNamedValues(dir.path() + "/missing.txt");
    QVERIFY(read.entries.isEmpty());
    QCOMPARE(read.notes.size(), 1);
    QVERIFY(read.notes.first().startsWith("无法打开文件："));
}

void TestParameterFiles::fileNamesMapToIndexes() {
    // 128 names cover indexes 0 to 127, including flash_crc32 at 126 and CONFIG_NUM_PARAMS at 127.
    QCOMPARE(parameternames::fileNames().size(), 128);
    QCOMPARE(parameternames::indexOfFileName("SW_VERSION"), 0);
    QCOMPARE(parameternames::indexOfFileName("LP_CONFIG_REG"), 31);
    QCOMPARE(parameternames::indexOfFileName("flash_crc32"), 126);
    QCOMPARE(parameternames::indexOfFileName("CONFIG_NUM_PARAMS"), 127);
    // The lookup is case-sensitive: "baud_rate" is unknown while BAUD_RATE maps to 3.
    QCOMPARE(parameternames::indexOfFileName("baud_rate"), -1);
    const QMap<quint32, float> values =
        parameternames::valuesByIndex({{"IMU_ODR", 100.0f}, {"UNKNOWN", 1.0f}, {"BAUD_RATE", 9600.0f}});
    QCOMPARE(values, (QMap<quint32, float>{{3u, 9600.0f}, {21u, 100.0f}}));
    QCOMPARE(parameternames::tableRowText(0).name, QString("SoftwareVersion"));
    QCOMPARE(parameternames::tableRowText(35).comment, QString("坐标系"));
    QCOMPARE(parameternames::tableRowText(36).name, QString("rev_param"));
    QVERIFY(parameternames::tableRowText(126).comment.isEmpty());
}

void TestParameterFiles::tableExportLines() {
    const QByteArray bytes =
        parameterfile::tableExport({{3u, 115200.0f}, {86u, 2.6f}, {87u, 0.00125f}, {126u, -1.5f}});
    const QStringList lines = QTextCodec::codecForName("GBK")->toUnicode(bytes).split('\n');
    // Every export writes 127 lines, one for each index from 0 to 126, even when given only four
    // entries.
    QCOMPARE(lines.size(), 128); // 127 lines and the text after the last line feed
    QVERIFY(lines.last().isEmpty());
    // An index with no entry is written as 0. The format depends on the index: index 0 gives "0",
    // index 88 gives "0.00000".
    QCOMPARE(lines[0], QString("0,0"));
    QCOMPARE(lines[3], QString("3,115200"));
    // Index 86 is written as a whole number, so 2.6 rounds to 3.
    QCOMPARE(lines[86], QString("86,3"));
    QCOMPARE(lines[87], QString("87,0.00125"));
    QCOMPARE(lines[88], QString("88,0.00000"));
    QCOMPARE(lines[126], QString("126,-1.50000"));
}

void TestParameterFiles::tableExportToAFile() {
    QTemporaryDir dir;
    const QString path = dir.path() + "/2026-12-12-10-00-00-参数表.csv";
    QVERIFY(parameterfile::writeTableExport(path, {{1u, 2.0f}}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), parameterfile::tableExport({{1u, 2.0f}}));
    // Writing fails when the directory does not exist, and the function reports it by returning
    // false.
    QVERIFY(!parameterfile::writeTableExport(dir.path() + "/missing/dir/file.csv", {}));
}

QTEST_GUILESS_MAIN(TestParameterFiles)
#include "tst_parameterfiles.moc"
