/*
 * Runs the built dazirarav-cli as its own process through runCli and compares its exit code,
 * stdout and stderr exactly. The frame command builds a long command from an ID and six values and
 * prints its bytes in hex; check reads hex bytes and prints a verdict on the frame's CRC. Across
 * the rows, 0 is a passing result, 1 a failed verdict or failed run, and 2 refused input or usage.
 * Two tests run the tool as nobody with a temporary home, where it must keep its settings and
 * files under .config/DAZIrarav. Expected frames come from frames::buildLongCommand, the same
 * builder the tool uses.
 */
#include "core/appversion.h"
#include "core/frames.h"
#include "core/longcommandtext.h"
#include "support/clirun.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Splits the version request frame into one two-digit hex string per byte, the form check takes as
// its arguments.
QStringList versionRequestPairs() {
    return hexPairsText(frames::buildLongCommand(1, 0, 0, 0, 0, 0, 0), ' ').split(' ');
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void frame_data();
    void frame();
    void check_data();
    void check();
    void usage_data();
    void usage();
    void help_data();
    void help();
    void anUnwritableProgramFolderUsesTheUsersFolders();
    void ownWordsFollowTheLanguageSetting_data();
    void ownWordsFollowTheLanguageSetting();
};

void TestCli::initTestCase() {
    // Stops the whole run early when the executable is not beside the tests, instead of failing
    // every row.
    QVERIFY2(QFileInfo(cliPath()).isExecutable(), "dazirarav-cli is built beside the tests");
}

void TestCli::frame_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");

    // The 18 after the ID is 0x18 = 24, the payload of six 4-byte values, which are all zero here.
    const QString versionRequest = "55 AA 01 00 18 00 " + QString("00 ").repeated(24) + "BD DB 31 34\n";
    QTest::newRow("version request") << QStringList{"1", "0", "0", "0", "0", "0", "0"} << 0 << versionRequest;
    // P1 and P2 are floats and P3 to P6 are 32-bit words: "-1" gives 0xFFFFFFFF, the same as
    // 4294967295, and "-2147483648" gives 0x80000000, so negative words wrap as two's complement.
    QTest::newRow("floats and negative words")
        << QStringList{"14", "1.5", "-0.25", "21", "4294967295", "-1", "-2147483648"} << 0
        << hexPairsText(frames::buildLongCommand(14, 1.5f, -0.25f, 21, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x80000000u),
                        ' ') +
               "\n";
    // Every refused row expects exit 2 and an empty stdout: a wrong count of values, a non-decimal
    // ID or one past 65535, a comma as decimal sign, a fraction in a word, or a word one past 32
    // bits.
    QTest::newRow("eight values") << QStringList{"1", "0", "0", "0", "0", "0", "0", "0"} << 2 << "";
    QTest::newRow("six values") << QStringList{"1", "0", "0", "0", "0", "0"} << 2 << "";
    QTest::newRow("id not a number") << QStringList{"x", "0", "0", "0", "0", "0", "0"} << 2 << "";
    QTest::newRow("id above 16 bits") << QStringList{"65536", "0", "0", "0", "0", "0", "0"} << 2 << "";
    QTest::newRow("id hexadecimal") << QStringList{"0x10", "0", "0", "0", "0", "0", "0"} << 2 << "";
    QTest::newRow("float not a number") << QStringList{"1", "1,5", "0", "0", "0", "0", "0"} << 2 << "";
    QTest::newRow("word with a fraction") << QStringList{"1", "0", "0", "1.5", "0", "0", "0"} << 2 << "";
    QTest::newRow("word above 32 bits") << QStringList{"1", "0", "0", "0", "4294967296", "0", "0"} << 2 << "";
}

void TestCli::frame() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    const CliRun run = runCli(QStringList{"frame"} + args);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    // A refused frame must also print its reason on stderr.
    if (exitCode != 0)
        QVERIFY2(!run.err.isEmpty(), "a refused frame says why on stderr");
}

void TestCli::check_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // check's verdict, passed or failed, goes to stdout; input it cannot parse goes to stderr with
    // exit 2.
    const QStringList pairs = versionRequestPairs();
    const QString passed = QString::fromUtf8("校验通过\n");
    const QString failed = QString::fromUtf8("校验失败\n");
    QTest::newRow("one argument per byte") << pairs << 0 << passed << "";
    // Commas, spaces, or both, inside one argument or split across arguments, all parse to the
    // same bytes.
    QTest::newRow("one comma-separated argument") << QStringList{pairs.join(',')} << 0 << passed << "";
    QTest::newRow("commas and spaces across arguments")
        << QStringList{pairs.mid(0, 10).join(", "), pairs.mid(10).join(',')} << 0 << passed << "";
    QStringList changed = pairs;
    // Index 2 is the ID byte 01. Changing it leaves the frame's check bytes stale, so check
    // reports a failed verdict with exit 1 rather than refusing the input.
    changed[2] = "02";
    QTest::newRow("wrong CRC") << changed << 1 << failed << "";
    // Five bytes still get a failed verdict with exit 1, while three bytes are refused as too
    // short with exit 2.
    QTest::newRow("five bytes") << QStringList{"55", "AA", "01", "00", "18"} << 1 << failed << "";
    QTest::newRow("unknown character")
        << QStringList{"55", "AA", "0G"} << 2 << ""
        << QString::fromUtf8("未知字符,请保持格式一致,以逗号(,)或者空格( )分割\n");
    QTest::newRow("too short") << QStringList{"55", "AA", "01"} << 2 << ""
                               << QString::fromUtf8("检验字符串长度过短\n");
    QTest::newRow("no bytes") << QStringList{} << 2 << "" << QString::fromUtf8("命令不能为空\n");
}

void TestCli::check() {
    QFETCH(QStringList, args);
    const CliRun run = runCli(QStringList{"check"} + args);
    QTEST(run.exitCode, "exitCode");
    QTEST(run.out, "out");
    QTEST(run.err, "err");
}

void TestCli::usage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"send", "1"};
    QTest::newRow("unknown option") << QStringList{"--frobnicate"};
}

// Every usage error goes to stderr with a summary naming the tool and the frame and check forms;
// stdout stays empty and the exit code is 2.
void TestCli::usage() {
    QFETCH(QStringList, args);
    const CliRun run = runCli(args);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    QVERIFY(run.err.contains("dazirarav-cli"));
    QVERIFY(run.err.contains("frame ID P1 P2 P3 P4 P5 P6"));
    QVERIFY(run.err.contains("check HEX..."));
}

void TestCli::help_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("firstLines");
    QTest::newRow("--help") << QStringList{"--help"}
                            << QStringList{"用法：dazirarav-cli COMMAND [ARGUMENTS]",
                                           "      dazirarav-cli COMMAND --help    COMMAND 的作用和参数"};
    QTest::newRow("-h") << QStringList{"-h"} << QStringList{"用法：dazirarav-cli COMMAND [ARGUMENTS]"};
    QTest::newRow("--version") << QStringList{"--version"}
                               << QStringList{"dazirarav-cli " + QString(kAppVersion)};
    QTest::newRow("one command") << QStringList{"check", "--help"}
                                 << QStringList{"用法：dazirarav-cli check HEX...", "",
                                                "校验以十六进制字节（以空格和/或逗号分隔）给出的帧的 CRC"};
    // The table command's second form gets a line of its own, indented by 26 spaces.
    QTest::newRow("one form per line") << QStringList{"table", "--help"}
                                       << QStringList{"用法：dazirarav-cli table read [--csv FILE] LINK",
                                                      QString(26, ' ') + "write FILE LINK"};
}

// Help and version output go only to stdout with exit 0. Expected lines are compared as a prefix
// of the output, and no output line may exceed 100 characters.
void TestCli::help() {
    QFETCH(QStringList, args);
    QFETCH(QStringList, firstLines);
    const CliRun run = runCli(args);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    const QStringList lines = run.out.split('\n');
    QCOMPARE(lines.mid(0, firstLines.size()), firstLines);
    for (const QString& line : lines)
        QVERIFY2(line.size() <= 100, qPrintable("wider than a terminal: " + line));
}

void TestCli::anUnwritableProgramFolderUsesTheUsersFolders() {
    // The build's bin folder belongs to root: for nobody it is an installed program's.
    QTemporaryDir home;
    // update check exits 1 because no update server is configured, yet by then the run must have
    // made config.ini and at_command.json under the temporary home.
    const CliRun run = runCliAsNobody(home.path(), {"update", "check"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("未配置更新服务器"), qPrintable(run.err));
    QVERIFY(QFileInfo::exists(home.filePath(".config/DAZIrarav/config.ini")));
    QVERIFY(QFileInfo::exists(home.filePath(".config/DAZIrarav/SerialAssistantGroup/at_command.json")));
}

void TestCli::ownWordsFollowTheLanguageSetting_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // 65536 is one past the largest 16-bit ID, so each run is refused with exit 2 in the chosen
    // language.
    const QStringList tooLargeId{"frame", "65536", "0", "0", "0", "0", "0", "0"};
    QTest::newRow("Chinese: an error") << "zh_CN" << tooLargeId << 2 << ""
                                       << "frame：ID 应为 0 到 65535 的整数，而不是 \"65536\"\n";
    QTest::newRow("English: an error") << "en" << tooLargeId << 2 << ""
                                       << "frame: ID must be an integer from 0 to 65535, not \"65536\"\n";
    QTest::newRow("English: a link option") << "en" << QStringList{"version", "--serial"} << 2 << ""
                                            << "--serial needs a value\n";
    // A script reads the check's verdict whatever the window speaks.
    QTest::newRow("English: the verdict stays")
        << "en" << QStringList{"check"} + versionRequestPairs() << 0 << "校验通过\n"
        << "";
}

void TestCli::ownWordsFollowTheLanguageSetting() {
    QFETCH(QString, language);
    QFETCH(QStringList, args);
    // As nobody the build's folder is an installed program's: the settings are the home's.
    QTemporaryDir home;
    const QString configDir = home.filePath(".config/DAZIrarav");
    QVERIFY(QDir().mkpath(configDir));
    // The file holds only the ui section's language key, which is the setting under test.
    QFile config(configDir + "/config.ini");
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[ui]\nlanguage=" + language.toUtf8() + "\n");
    config.close();
    // nobody is neither the owner nor in the group here, so the Other bits let it enter both
    // folders and read and write the file; the owner bits keep this process's own access.
    const QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    for (const QString& path : {home.filePath(".config"), configDir, config.fileName()})
        QVERIFY(QFile::setPermissions(path, everyone));

    const CliRun run = runCliAsNobody(home.path(), args);
    QTEST(run.exitCode, "exitCode");
    QTEST(run.out, "out");
    QTEST(run.err, "err");
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
