// dazirarav-cli's firmware commands: upgrade against the simulator's bootloaders (both modes,
// success and failure), fw-encrypt and fw-crc on real files.

#include "core/firmwarecipher.h"
#include "core/firmwareimage.h"
#include "core/firmwarekey.h"
#include "support/clirun.h"
#include "support/simulatorprocess.h"
#include "support/testenvironment.h"
#include "support/upgraderig.h"

#include <QtTest>

namespace {

// Each CLI run that talks to the simulator may wait up to two minutes before the test gives up.
constexpr int kRunTimeoutMs = 120000;

// Reports success only if the file opened and every byte was written, so a short write fails the
// QVERIFY that wraps it.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Returns an empty array when the file cannot be opened, which the size checks that follow then
// reject.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestCliUpgrade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void upgrade_data();
    void upgrade();
    void upgradeBadUse_data();
    void upgradeBadUse();
    void encryptThenCrcName();
    void noImageIsRefused_data();
    void noImageIsRefused();
    void encryptReportsAFailedWrite();

private:
    // Held for the whole test case, so the environment it sets up lasts across every slot.
    TestEnvironment m_environment;
    // Every firmware, key and backup file lives here and is removed when the test object goes
    // away.
    QTemporaryDir m_dir;
    // Path of a key file that the CLI and the simulator both read through --key-file.
    QString m_keyFile;
    // The bytes that the key file must parse to, used to encipher and decipher on the test's side.
    QByteArray m_otherKey;
};

void TestCliUpgrade::initTestCase() {
    TestEnvironment::shortenPacing();
    QVERIFY(m_dir.isValid());
    m_keyFile = m_dir.filePath("other.key");
    // Writes 32 copies of "5c" (64 hex digits, or 32 bytes) wrapped in spaces and newlines, so the
    // tools are expected to trim the text before parsing it as hex.
    QVERIFY(writeFile(m_keyFile, "\n " + QByteArray("5c").repeated(32) + " \n"));
    // Matches the file above: 32 bytes of 0x5C.
    m_otherKey = QByteArray(32, char(0x5C));
}

// Each row sets the simulator's bootloader behaviour and the CLI's mode, then the expected exit
// code and the expected last line of output.
void TestCliUpgrade::upgrade_data() {
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<QStringList>("cliOptions");
    QTest::addColumn<bool>("otherKey");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("lastLine"); // stdout's on success, stderr's on failure
    QTest::newRow("serial") << QStringList{} << QStringList{} << false << 0 << "100 升级成功";
    QTest::newRow("compat") << QStringList{"--bootloader", "v1"} << QStringList{"--mode", "compat"} << false
                            << 0 << "100 升级成功";
    // "KEY" is a placeholder that upgrade() replaces with the key file's path, so both sides share
    // the same key.
    QTest::newRow("another key on both sides")
        << QStringList{"--key-file", "KEY"} << QStringList{"--key-file", "KEY"} << true << 0
        << "100 升级成功";
    // The simulator reports a CRC that does not match, so the CLI must end with exit code 1.
    QTest::newRow("wrong CRC") << QStringList{"--wrong-crc"} << QStringList{} << false << 1
                               << "校验失败，请重新升级";
    QTest::newRow("compat, never syncing")
        << QStringList{"--bootloader", "v1", "--never-sync"} << QStringList{"--mode", "compat"} << false << 1
        << "v1 bootloader同步无响应";
}

void TestCliUpgrade::upgrade() {
    QFETCH(QStringList, simArguments);
    QFETCH(QStringList, cliOptions);
    QFETCH(bool, otherKey);
    QFETCH(int, exitCode);
    QFETCH(QString, lastLine);
    // Both argument lists are patched the same way, so a key-file row points the simulator and the
    // CLI at one file.
    simArguments.replaceInStrings("KEY", m_keyFile);
    cliOptions.replaceInStrings("KEY", m_keyFile);

    const QString firmware = m_dir.filePath("imu.firmware");
    const QByteArray plain = UpgradeRig::plainImage(1024);
    // The image is enciphered with whichever key both sides will use, so that deciphering on the
    // module gives back the plain image.
    const QByteArray key = otherKey ? m_otherKey : FirmwareKey::current();
    QVERIFY(writeFile(firmware, FirmwareCipher::encipher(plain, key)));

    // The simulator serves a bootloader on a pseudo-terminal without streaming data, and the CLI
    // reaches it through sim.serialPath().
    SimulatorProcess sim(QStringList{"--serial", "--no-stream"} + simArguments);
    QVERIFY(sim.start());
    // Backups go under the temporary directory, and the firmware path and link come after the mode
    // options.
    const CliRun run = runCli(QStringList{"upgrade", "--backup-dir", m_dir.filePath("backups")} + cliOptions +
                                  QStringList{firmware, "--serial", sim.serialPath()},
                              kRunTimeoutMs);
    QCOMPARE(run.exitCode, exitCode);
    const QStringList out = run.out.split('\n', Qt::SkipEmptyParts);
    // Even a failed run must have printed progress to stdout before it failed.
    QVERIFY(!out.isEmpty());
    // Every stdout line starts with a number of one to three digits and a space, like the "100 "
    // in the success rows.
    for (const QString& line : out)
        QVERIFY2(QRegularExpression("^\\d{1,3} ").match(line).hasMatch(), qPrintable(line));
    // On success the last stdout line is checked; on failure the message is expected as the last
    // line of stderr.
    if (exitCode == 0)
        QCOMPARE(out.last(), lastLine);
    else
        QCOMPARE(run.err.split('\n', Qt::SkipEmptyParts).last(), lastLine);
}

// Every row is a misuse that upgradeBadUse() expects the CLI to refuse with exit code 2.
void TestCliUpgrade::upgradeBadUse_data() {
    QTest::addColumn<QStringList>("args");
    // No --serial or --can is given, so there is no link.
    QTest::newRow("no link") << QStringList{"upgrade", "x.firmware"};
    QTest::newRow("no file") << QStringList{"upgrade", "--serial", "/dev/null"};
    QTest::newRow("unknown mode") << QStringList{"upgrade",    "--mode",   "can",
                                                 "x.firmware", "--serial", "/dev/null"};
    QTest::newRow("pcan over a serial link")
        << QStringList{"upgrade", "--mode", "pcan", "x#CRC12.firmware", "--serial", "/dev/null"};
    // A serial-mode upgrade is asked for over a CAN link through the virtualcan plugin.
    QTest::newRow("serial mode over a CAN link") << QStringList{
        "upgrade", "--mode", "serial", "x.firmware", "--can", "0x51", "--plugin", "virtualcan"};
    // "FILE" becomes a file that exists, so only the missing CRC in its name can cause the
    // refusal.
    QTest::newRow("pcan without the CRC in the name")
        << QStringList{"upgrade", "--mode", "pcan", "FILE", "--can", "0x51", "--plugin", "virtualcan"};
    QTest::newRow("adapter in compat mode")
        << QStringList{"upgrade", "--mode", "compat", "--adapter", "x.firmware", "--serial", "/dev/null"};
    // The key file does not exist, so fw-crc has no key to use.
    QTest::newRow("key file without a key")
        << QStringList{"fw-crc", "--key-file", "/nonexistent", "x.firmware"};
    QTest::newRow("fw-encrypt without a target") << QStringList{"fw-encrypt", "in.bin"};
}

void TestCliUpgrade::upgradeBadUse() {
    QFETCH(QStringList, args);
    // An existing file, so the name is what is refused.
    const QString existing = m_dir.filePath("imu.firmware");
    // 16 zero bytes are enough to make the file exist; its contents are not checked before the
    // refusal.
    QVERIFY(writeFile(existing, QByteArray(16, '\0')));
    args.replaceInStrings("FILE", existing);
    const CliRun run = runCli(args);
    // Exit code 2 marks a usage error, unlike the 1 that the failing upgrade rows expect.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(!run.err.isEmpty());
}

void TestCliUpgrade::encryptThenCrcName() {
    const QString plainPath = m_dir.filePath("app.bin");
    const QString stored = m_dir.filePath("app.v2.firmware");
    const QByteArray plain = UpgradeRig::plainImage(5000);
    QVERIFY(writeFile(plainPath, plain));

    // The same round trip runs once with the built-in key and once with the key file.
    for (const bool other : {false, true}) {
        const QStringList key = other ? QStringList{"--key-file", m_keyFile} : QStringList{};
        CliRun run = runCli(QStringList{"fw-encrypt"} + key + QStringList{plainPath, stored});
        QCOMPARE(run.exitCode, 0);
        const QByteArray cipher = readFile(stored);
        // 5000 bytes rounded up to whole blocks come to 5008, so the cipher adds 8 bytes and
        // left(5000) removes them again.
        QCOMPARE(cipher.size(), 5008); // whole blocks
        QCOMPARE(FirmwareCipher::decipher(cipher, other ? m_otherKey : FirmwareKey::current()).left(5000),
                 plain);

        // fw-crc deciphers the stored file and prints the name the file should carry, with its CRC
        // in it.
        run = runCli(QStringList{"fw-crc"} + key + QStringList{stored});
        QCOMPARE(run.exitCode, 0);
        // The deciphered image padded with 0xFF to the tool's flash size; the name up to its first dot.
        const QByteArray image = plain + QByteArray(8, '\0');
        const quint32 crc = FirmwareImage::imageCrc(image, FirmwareImage::kCrcToolFlashSize);
        QCOMPARE(run.out.trimmed(), m_dir.filePath("app#CRC%1.firmware").arg(crc));
        // Parsing the printed name gives back the same CRC, so the name the tool builds and the
        // parser used for batch mode agree.
        QCOMPARE(FirmwareImage::crcFromName(run.out.trimmed()), std::optional<quint32>(crc));
    }
}

// Each row runs one upgrade mode on an empty firmware file.
void TestCliUpgrade::noImageIsRefused_data() {
    QTest::addColumn<QStringList>("mode");
    QTest::addColumn<QString>("name");
    QTest::newRow("serial") << QStringList{} << "empty.firmware";
    QTest::newRow("compat") << QStringList{"--mode", "compat"} << "empty.firmware";
    // Batch mode needs a CRC in the file name, so this name carries one and the refusal can only
    // come from the empty image.
    QTest::newRow("batch") << QStringList{"--mode", "batch"} << "empty#CRC4294967295.firmware";
}

void TestCliUpgrade::noImageIsRefused() {
    QFETCH(QStringList, mode);
    QFETCH(QString, name);
    // An empty image padded with 0xFF has the CRC of an erased flash: it must never be sent.
    const QString empty = m_dir.filePath(name);
    QVERIFY(writeFile(empty, QByteArray()));
    // A live simulator is started, so the refusal is made by the CLI before anything is sent, not
    // by a missing link.
    SimulatorProcess sim({"--serial", "--no-stream"});
    QVERIFY(sim.start());
    const CliRun run = runCli(
        QStringList{"upgrade"} + mode + QStringList{empty, "--serial", sim.serialPath()}, kRunTimeoutMs);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(!run.out.contains("升级成功"));
    // The CLI must name the empty file as the cause, in the last line of stderr.
    QCOMPARE(run.err.split('\n', Qt::SkipEmptyParts).last(), QString("固件文件为空"));
}

void TestCliUpgrade::encryptReportsAFailedWrite() {
    const QString plainPath = m_dir.filePath("small.bin");
    QVERIFY(writeFile(plainPath, UpgradeRig::plainImage(100)));
    // A device that takes no byte, as a full disk does.
    const CliRun run = runCli({"fw-encrypt", plainPath, "/dev/full"});
    QCOMPARE(run.exitCode, 1);
    // The error message names the target that could not be written.
    QVERIFY2(run.err.contains("/dev/full"), qPrintable(run.err));
}

QTEST_MAIN(TestCliUpgrade)
#include "tst_cliupgrade.moc"
