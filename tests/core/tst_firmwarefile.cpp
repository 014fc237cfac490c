/*
 * Tests the firmware upgrade helpers. These cover AES-256 ECB enciphering with zero-padded blocks,
 * choosing the firmware key from a setting, a process override or a key file, and CRC-32 over an
 * image padded with 0xFF to flash size. They also cover reading a CRC from a file name,
 * classifying an image from its bytes 5 and 6 against the bootloaders seen, choosing the entry
 * string, detecting bootloader names in a byte stream, and building fixed bootloader frames.
 * seenOf turns letter strings into BootloadersSeen sets, so the rows stay short.
 */
#include "core/bootloaderpatterns.h"
#include "core/firmwarecipher.h"
#include "core/firmwareimage.h"
#include "core/firmwarekey.h"
#include "core/settingmanager.h"
#include "core/syncstringdetector.h"
#include "support/testenvironment.h"

#include <QtTest>

using FirmwareImage::Bootloader;
using FirmwareImage::BootloadersSeen;

// Registers Bootloader with QMetaType, so its values can be held in a QVariant.
Q_DECLARE_METATYPE(Bootloader)

namespace {

// Bit by bit, as the module's CRC unit computes it.
quint32 referenceCrc(const QByteArray& bytes) {
    // Starts at 0 with no final inversion, which is what imageCrc is compared against.
    quint32 crc = 0;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

QByteArray pattern(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 3);
    return bytes;
}

BootloadersSeen seenOf(const QString& letters) {
    // The letters G, A, U and H mark GD32, AT32, ATUU and HC32 as seen.
    BootloadersSeen seen;
    seen.seen[int(Bootloader::Gd32)] = letters.contains('G');
    seen.seen[int(Bootloader::At32)] = letters.contains('A');
    seen.seen[int(Bootloader::Atuu)] = letters.contains('U');
    seen.seen[int(Bootloader::Hc32)] = letters.contains('H');
    return seen;
}

} // namespace

class TestFirmwareFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cipherKnownAnswer();
    void cipherRoundTrip_data();
    void cipherRoundTrip();
    void keySources_data();
    void keySources();
    void keyFromFile();
    void imageCrcPadding_data();
    void imageCrcPadding();
    void crcNames_data();
    void crcNames();
    void firmwareType_data();
    void firmwareType();
    void entryMagic_data();
    void entryMagic();
    void detector_data();
    void detector();
    void patterns();

private:
    TestEnvironment m_env;
};

void TestFirmwareFile::initTestCase() {
    // QtTest skips every later test function when initTestCase fails, so nothing runs without a
    // valid TestEnvironment.
    QVERIFY(m_env.isValid());
}

void TestFirmwareFile::cipherKnownAnswer() {
    // The AES-256 example of FIPS-197, appendix C.3.
    const QByteArray key =
        QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QByteArray cipher = QByteArray::fromHex("8ea2b7ca516745bfeafc49904b496089");
    QCOMPARE(FirmwareCipher::encipher(plain, key), cipher);
    QCOMPARE(FirmwareCipher::decipher(cipher, key), plain);
    // ECB: equal blocks stay equal, no padding block is added.
    QCOMPARE(FirmwareCipher::encipher(plain + plain, key), cipher + cipher);
    // A 16-byte key is refused with an empty result, since the cipher needs 32 bytes.
    QVERIFY(FirmwareCipher::encipher(plain, key.left(16)).isEmpty());
}

void TestFirmwareFile::cipherRoundTrip_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("storedSize");
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("one block") << 16 << 16;
    // 100 bytes round up to 7 blocks of 16, which is 112 bytes. A length that is already a
    // multiple of 16, such as 0x3C000, gains no block.
    QTest::newRow("short last block") << 100 << 112;
    QTest::newRow("flash image") << 0x3C000 << 0x3C000;
}

void TestFirmwareFile::cipherRoundTrip() {
    QFETCH(int, size);
    QFETCH(int, storedSize);
    const QByteArray key = FirmwareKey::current();
    const QByteArray plain = pattern(size);
    const QByteArray stored = FirmwareCipher::encipher(plain, key);
    QCOMPARE(stored.size(), storedSize);
    // The first block must change, so output that was merely copied would fail.
    QVERIFY(size == 0 || stored.left(16) != plain.left(16));
    // Deciphering returns the padded length, hence left(size).
    QCOMPARE(FirmwareCipher::decipher(stored, key).left(size), plain);
    // A torn tail is no block of the format: only whole blocks come back.
    QCOMPARE(FirmwareCipher::decipher(stored + "abc", key).size(), storedSize);
}

void TestFirmwareFile::keySources_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("used"); // "setting", "development" or "none" (an error)
    // 64 hex digits make 32 bytes of 0xAB.
    const QString digits = QString("ab").repeated(32);
    QTest::newRow("absent: development key") << QString() << "development";
    QTest::newRow("blank: development key") << " \n"
                                            << "development";
    QTest::newRow("64 digits") << digits << "setting";
    QTest::newRow("white space around") << " \t" + digits + "\n"
                                        << "setting";
    // A product's key typed wrong must not turn into the key every binary ships.
    QTest::newRow("too short: an error") << digits.left(62) << "none";
    QTest::newRow("not hexadecimal: an error") << digits.left(63) + "x"
                                               << "none";
}

void TestFirmwareFile::keySources() {
    QFETCH(QString, setting);
    QFETCH(QString, used);
    // With the setting cleared, current() gives the development key, which is kept here for
    // comparison.
    SettingManager::instance().setFirmwareKeyHex(QString());
    const QByteArray developmentKey = FirmwareKey::current();
    QCOMPARE(developmentKey.size(), FirmwareKey::kKeySize);

    SettingManager::instance().setFirmwareKeyHex(setting);
    QString error;
    const QByteArray key = FirmwareKey::current(&error);
    const QByteArray expected = used == "setting"       ? QByteArray(32, char(0xAB))
                                : used == "development" ? developmentKey
                                                        : QByteArray();
    QCOMPARE(key, expected);
    // Only a rejected setting reports an error, and that error names the setting key.
    QCOMPARE(error.contains("upgrade/firmwareKey"), used == "none");

    const QByteArray processKey(32, char(0x11));
    // A process key overrides the setting until it is cleared with an empty array.
    FirmwareKey::useForThisProcess(processKey);
    QCOMPARE(FirmwareKey::current(), processKey);
    FirmwareKey::useForThisProcess(QByteArray());
    // Clearing both leaves later tests with the development key.
    SettingManager::instance().setFirmwareKeyHex(QString());
}

void TestFirmwareFile::keyFromFile() {
    QTemporaryDir dir;
    QFile good(dir.filePath("good.key"));
    QVERIFY(good.open(QIODevice::WriteOnly));
    // Surrounding spaces and CRLF are trimmed before the 64 digits are read.
    good.write("  " + QByteArray("0f").repeated(32) + "\r\n");
    good.close();
    QString error;
    QCOMPARE(FirmwareKey::fromFile(good.fileName(), &error), QByteArray(32, char(0x0F)));
    QVERIFY(error.isEmpty());

    QFile bad(dir.filePath("bad.key"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("0f0f");
    bad.close();
    QVERIFY(FirmwareKey::fromFile(bad.fileName(), &error).isEmpty());
    // Four digits are too few, and the error states how many are expected.
    QVERIFY(error.contains("64 hexadecimal digits"));
    // A missing file also yields an empty key.
    QVERIFY(FirmwareKey::fromFile(dir.filePath("missing.key"), &error).isEmpty());
}

void TestFirmwareFile::imageCrcPadding_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("flashSize");
    QTest::addColumn<int>("paddedTo");
    // imageCrc pads a shorter image with 0xFF up to flashSize before hashing; 1000 bytes gain 3096
    // bytes of 0xFF. A longer image is hashed as it is.
    QTest::newRow("shorter: 0xFF up to the flash size") << 1000 << 4096 << 4096;
    QTest::newRow("equal") << 4096 << 4096 << 4096;
    QTest::newRow("longer: as it is") << 5000 << 4096 << 5000;
    QTest::newRow("CRC tool size") << 64 << int(FirmwareImage::kCrcToolFlashSize)
                                   << int(FirmwareImage::kCrcToolFlashSize);
}

void TestFirmwareFile::imageCrcPadding() {
    QFETCH(int, size);
    QFETCH(int, flashSize);
    QFETCH(int, paddedTo);
    const QByteArray image = pattern(size);
    // Builds the same padded image for the reference; paddedTo - size is 0 when no padding
    // applies.
    const QByteArray flash = image + QByteArray(paddedTo - size, char(0xFF));
    QCOMPARE(FirmwareImage::imageCrc(image, quint32(flashSize)), referenceCrc(flash));
}

void TestFirmwareFile::crcNames_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("hasCrc");
    QTest::addColumn<qint64>("crc"); // -1: none
    // The CRC is the decimal number between #CRC and the next dot.
    QTest::newRow("batch name") << "/fw/imu#CRC123456.firmware" << true << qint64(123456);
    // 4294967295 is the largest quint32 value, and it still parses.
    QTest::newRow("largest CRC") << "imu#CRC4294967295.firmware" << true << qint64(4294967295);
    QTest::newRow("no #CRC") << "/fw/imu.firmware" << false << qint64(-1);
    // A dot before #CRC does not count; one is needed after it.
    QTest::newRow("no dot after #CRC") << "/fw.d/imu#CRC12" << false << qint64(-1);
    // A #CRC name with non-digits counts as a CRC name but yields no value.
    QTest::newRow("not a number") << "imu#CRCabc.firmware" << true << qint64(-1);
}

void TestFirmwareFile::crcNames() {
    QFETCH(QString, path);
    QFETCH(bool, hasCrc);
    QFETCH(qint64, crc);
    QCOMPARE(FirmwareImage::hasCrcName(path), hasCrc);
    const std::optional<quint32> read = FirmwareImage::crcFromName(path);
    QCOMPARE(read.has_value(), crc >= 0);
    if (read)
        QCOMPARE(qint64(*read), crc);
}

void TestFirmwareFile::firmwareType_data() {
    QTest::addColumn<int>("byte5");
    QTest::addColumn<int>("byte6");
    QTest::addColumn<QString>("seen");
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<QString>("refusal");
    // In these rows byte 6 picks the type when byte 5 is 0: 2 gives G, 1 gives H, 4 or 10 give S,
    // and 7 gives none. With byte 6 at 0, byte 5 0xA2 gives G and 0x82 gives H.
    QTest::newRow("G by byte 6") << 0 << 2 << "H"
                                 << "检测到固件对应类型：G"
                                 << "";
    QTest::newRow("G by A2 00") << 0xA2 << 0 << ""
                                << "检测到固件对应类型：G"
                                << "";
    QTest::newRow("H by byte 6 = 1") << 0 << 1 << ""
                                     << "检测到固件对应类型：H"
                                     << "";
    QTest::newRow("H by byte 6 = 0") << 0x82 << 0 << "A"
                                     << "检测到固件对应类型：H"
                                     << "";
    QTest::newRow("S, no bootloader seen") << 0 << 4 << ""
                                           << "检测到固件对应类型：S"
                                           << "";
    // An S image is refused once an HC32 or ATUU bootloader was seen, yet typeText still names S.
    QTest::newRow("S after HC32") << 0 << 10 << "H"
                                  << "检测到固件对应类型：S"
                                  << "bl与固件版本不匹配";
    QTest::newRow("S after ATUU") << 0 << 4 << "U"
                                  << "检测到固件对应类型：S"
                                  << "bl与固件版本不匹配";
    // An unknown type gets no typeText, only a refusal.
    QTest::newRow("unknown") << 0 << 7 << ""
                             << ""
                             << "固件对应类型错误";
}

void TestFirmwareFile::firmwareType() {
    QFETCH(int, byte5);
    QFETCH(int, byte6);
    QFETCH(QString, seen);
    QFETCH(QString, typeText);
    QFETCH(QString, refusal);
    const FirmwareImage::TypeCheck check =
        FirmwareImage::checkType(quint8(byte5), quint8(byte6), seenOf(seen));
    QCOMPARE(check.typeText, typeText);
    QCOMPARE(check.refusalText, refusal);
}

void TestFirmwareFile::entryMagic_data() {
    QTest::addColumn<bool>("adapter");
    QTest::addColumn<QString>("seen");
    QTest::addColumn<int>("byte5");
    QTest::addColumn<int>("byte6");
    QTest::addColumn<QByteArray>("magic");
    // The rows follow the priority order. The adapter flag wins over everything. A seen GD32 comes
    // next, ahead of a seen HC32 and of the image type, so GH with an H image still gets the GD32
    // row's string. Then come a G image, HC32 seen or an H image, AT32 seen or image, ATUU seen or
    // image, and finally the fallback string.
    QTest::newRow("adapter first") << true << "G" << 0 << 2 << QByteArray("TD49XUN_DLPVTBDT");
    QTest::newRow("GD32 seen") << false << "GH" << 0 << 1 << QByteArray("AW51JJP_EMUJUPPT");
    QTest::newRow("G image") << false << "" << 0xA2 << 0 << QByteArray("AW51JJP_EMUJUPPT");
    QTest::newRow("HC32 seen") << false << "HA" << 0 << 0 << QByteArray("TD49XUN_DLPVTBDT");
    QTest::newRow("H image") << false << "" << 0 << 1 << QByteArray("TD49XUN_DLPVTBDT");
    QTest::newRow("AT32 seen") << false << "A" << 0 << 4 << QByteArray("JQ14VLC_GOKGHTPS");
    QTest::newRow("AT32 image") << false << "" << 0x82 << 0 << QByteArray("JQ14VLC_GOKGHTPS");
    QTest::newRow("ATUU seen") << false << "U" << 0 << 4 << QByteArray("HF28XP3_FZDXUKRN");
    QTest::newRow("ATUU image") << false << "" << 0x92 << 0 << QByteArray("HF28XP3_FZDXUKRN");
    QTest::newRow("otherwise") << false << "" << 0 << 4 << QByteArray("BLD_OHTWZ_XDNUGF");
}

void TestFirmwareFile::entryMagic() {
    QFETCH(bool, adapter);
    QFETCH(QString, seen);
    QFETCH(int, byte5);
    QFETCH(int, byte6);
    QFETCH(QByteArray, magic);
    QCOMPARE(FirmwareImage::entryMagic(adapter, seenOf(seen), quint8(byte5), quint8(byte6)), magic);
}

void TestFirmwareFile::detector_data() {
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QString>("raised"); // letters as in seenOf
    QTest::newRow("whole") << QList<QByteArray>{"HC32_UPLOADER"} << "H";
    // The detector keeps its match state between feeds, so a name split across reads is still
    // found.
    QTest::newRow("split over reads") << QList<QByteArray>{"xxGD3", "2_UPL", "OADERyy"} << "G";
    QTest::newRow("AT32 and ATUU share a start")
        << QList<QByteArray>{"AT32_UPLOADER", "ATUU_UPLOADER"} << "AU";
    // After a mismatch, matching restarts at the byte that broke it, so the HC32_UPLOADER
    // following the broken one is found.
    QTest::newRow("broken then restarted") << QList<QByteArray>{"HC32_UPLOHC32_UPLOADER"} << "H";
    // After "GD" fails on 'A', that 'A' starts a new AT32 match.
    QTest::newRow("restart on A after a failed prefix") << QList<QByteArray>{"GDAT32_UPLOADER"} << "A";
    // A near miss, with a missing E or a dash in place of the underscore, raises nothing.
    QTest::newRow("broken only") << QList<QByteArray>{"HC32_UPLOADR", "GD32-UPLOADER"} << "";
    // Binary noise between names neither raises a kind nor stops the later name from being found.
    QTest::newRow("noise frames") << QList<QByteArray>{QByteArray::fromHex("aa55020030"), "ATUU_UPLOADER"}
                                  << "U";
}

void TestFirmwareFile::detector() {
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QString, raised);
    SyncStringDetector detector;
    for (const QByteArray& read : reads) {
        for (const char byte : read)
            detector.feed(quint8(byte));
    }
    const BootloadersSeen expected = seenOf(raised);
    for (const Bootloader kind : {Bootloader::Gd32, Bootloader::At32, Bootloader::Atuu, Bootloader::Hc32}) {
        // Each kind must be raised exactly as the row's letters say, with no extra kinds.
        QCOMPARE(detector.take(kind), expected.has(kind));
        QVERIFY(!detector.take(kind)); // reading clears
    }
}

void TestFirmwareFile::patterns() {
    using namespace BootloaderPatterns;
    const QByteArray enter = enterBootloaderFrame();
    // The enter frame is 34 bytes. Its 24-byte payload at offset 6 must match the unlock pattern
    // and not the first batch pattern.
    QCOMPARE(enter.size(), 34);
    QVERIFY(payloadIs(reinterpret_cast<const quint8*>(enter.constData()) + 6, 24, kUnlock));
    QVERIFY(!payloadIs(reinterpret_cast<const quint8*>(enter.constData()) + 6, 24, kBatchFirst));
    QVERIFY(batchFrame(kBatchFirst) != batchFrame(kBatchSecond));
    for (int index : {0, 1}) {
        const QByteArray legacy = legacyResetFrame(index);
        QCOMPARE(legacy.size(), kLegacyResetSize);
        // Each legacy reset frame has the fixed size and starts with 0x55 0xAA, and the two
        // indices give different frames.
        QVERIFY(legacy.startsWith("\x55\xAA"));
    }
    QVERIFY(legacyResetFrame(0) != legacyResetFrame(1));
}

QTEST_GUILESS_MAIN(TestFirmwareFile)
#include "tst_firmwarefile.moc"
