/*
 * Tests the settings store built on a base directory. Constructing it lays out base/config with
 * the update script and two JSON default files, and config.ini is written when the store is
 * destroyed or synced. Most cases build a store in a scope or through start(), inspect config.ini
 * through QSettings or the default files byte by byte, then build a second store on the same
 * directory to see what it reads back. The cases cover which default files a restart regenerates,
 * stored paths repointed after the directory moves, per-key round trips, update defaults from
 * hand-written ini lines, and reads from worker threads while the test thread writes.
 */
#include "core/appversion.h"
#include "core/settingmanager.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>

namespace {

// The expected bytes of AhrsGroup/config.json after a first start. They are compared byte for
// byte, so every space and line break here is part of the expectation.
const char kAhrsGroupDefault[] = "{\n"
                                 "    \"Board_Version\": \"0\",\n"
                                 "    \"Temp\": 0.0,\n"
                                 "    \"Firmware_Version\": 0,\n"
                                 "    \"Hardware_Version\": 0,\n"
                                 "    \"Success_Count\": 0,\n"
                                 "    \"Test_Count\": 0,\n"
                                 "\"Config_Code\": 0,\n"
                                 "    \"Imu_Code\": 0,\n"
                                 "    \"Param_Code\": 0\n"
                                 "}\n";

// The expected at_command.json content as UTF-8 text, with seventeen commands and seventeen
// descriptions. The test re-encodes it to GBK before comparing, because the file on disk is GBK.
const char kAtCommandDefault[] = "{\n"
                                 "    \"commands\": [\n"
                                 "        \"AT+VERSION\",\n"
                                 "        \"AT+CONFIG\",\n"
                                 "        \"AT+GET_ODR\",\n"
                                 "        \"AT+GET_ORIENT\",\n"
                                 "        \"AT+GET_LPF\",\n"
                                 "        \"AT+GET_BAUD\",\n"
                                 "        \"AT+SET_ORIENT\",\n"
                                 "        \"AT+SET_LPF\",\n"
                                 "        \"AT+SET_BAUD\",\n"
                                 "        \"AT+SETNO\",\n"
                                 "        \"AT+SETYES\",\n"
                                 "        \"AT+SAVE\",\n"
                                 "        \"AT+STREAM_MODE1=1\",\n"
                                 "        \"AT+ATT_ENABLE\",\n"
                                 "        \"AT+ATT_DISABLE\",\n"
                                 "        \"AT+SETIIC=1\",\n"
                                 "        \"AT+SET_HEADING=0.0\"\n"
                                 "    ],\n"
                                 "    \"descriptions\": [\n"
                                 "        \"查询版本号\",\n"
                                 "        \"查询参数配置\",\n"
                                 "        \"查询输出频率\",\n"
                                 "        \"查询当前坐标系\",\n"
                                 "        \"查询滤波配置\",\n"
                                 "        \"查询波特率\",\n"
                                 "        \"设置坐标系\",\n"
                                 "        \"设置滤波\",\n"
                                 "        \"设置波特率\",\n"
                                 "        \"停止数据输出\",\n"
                                 "        \"开始数据输出\",\n"
                                 "        \"保存\",\n"
                                 "        \"设置串口1 输出AHRS\",\n"
                                 "        \"开启姿态\",\n"
                                 "        \"关闭姿态\",\n"
                                 "        \"PPS开启\",\n"
                                 "        \"航向角置零\"\n"
                                 "    ]\n"
                                 "}\n";

// Paths relative to the config directory, in the order used by the expected lists of
// restartRecreatesOnlyMissingDirectories.
const char* const kDefaultFiles[] = {"update/update.vbs", "AhrsGroup/config.json",
                                     "SerialAssistantGroup/at_command.json"};

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failing QVERIFY here returns only from this helper. The failure is still recorded, and the
// calling test goes on.
void writeAll(const QString& path, const QByteArray& data) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Starts a store on baseDir and lets it write config.ini on destruction, as at exit.
void start(const QString& baseDir) {
    SettingManager store(baseDir);
}

} // namespace

class TestSettingManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStartCreatesEverything();
    void restartRecreatesOnlyMissingDirectories_data();
    void restartRecreatesOnlyMissingDirectories();
    void movedInstallationRepointsPathKeys();
    void keysRoundTripThroughConfigIni_data();
    void keysRoundTripThroughConfigIni();
    void windowGeometryRoundTrips();
    void updateDefaults_data();
    void updateDefaults();
    void readsFromOtherThreadsWhileTheGuiThreadWrites();
};

void TestSettingManager::firstStartCreatesEverything() {
    QTemporaryDir base;
    // Every file the store creates lives under base/config.
    const QString config = base.path() + "/config";
    {
        SettingManager store(base.path());
        QCOMPARE(store.configDir(), config);
        // Keys never written read as empty.
        QCOMPARE(store.ahrsDataSavePath(), QString());
        QCOMPARE(store.preSaveCryptPath(), QString());
    }

    QSettings ini(config + "/config.ini", QSettings::IniFormat);
    // These are the exact groups a first start writes. A group such as file_history_path appears
    // only once one of its keys is set.
    QCOMPARE(ini.childGroups(),
             QStringList({"ahrsGroup", "exe_info", "port", "serialAssistantGroup", "version"}));
    QCOMPARE(ini.value("port/baudIndex").toString(), QString("0"));
    QCOMPARE(ini.value("version/number").toString(), QString::fromLatin1(kAppVersion));
    // The executable name is the application name with .exe appended.
    QCOMPARE(ini.value("exe_info/exe_name").toString(), QCoreApplication::applicationName() + ".exe");
    // config.ini holds path keys with forward slashes.
    QCOMPARE(ini.value("version/updateVbsPath").toString(), config + "/update/update.vbs");
    QCOMPARE(ini.value("ahrsGroup/ahrsGroupPath").toString(), config + "/AhrsGroup/config.json");
    QCOMPARE(ini.value("serialAssistantGroup/serialAssistantGroup").toString(),
             config + "/SerialAssistantGroup/at_command.json");

    QCOMPARE(readAll(config + "/AhrsGroup/config.json"), QByteArray(kAhrsGroupDefault));
    const QByteArray atCommands = readAll(config + "/SerialAssistantGroup/at_command.json");
    // The file is GBK on disk, so the UTF-8 expectation is re-encoded before the byte comparison.
    QCOMPARE(atCommands, QTextCodec::codecForName("GBK")->fromUnicode(QString::fromUtf8(kAtCommandDefault)));

    const QList<QByteArray> script = readAll(config + "/update/update.vbs").split('\n');
    QCOMPARE(script.size(), 16); // 15 lines, each ended by a line feed
    // contains matches whole lines, so each line's indentation is part of the check.
    QVERIFY(script.contains("Set args = WScript.Arguments"));
    QVERIFY(script.contains("If args.Count > 0 Then"));
    QVERIFY(script.contains("    exePath = args(0)"));
    QVERIFY(script.contains("    Set shell = CreateObject(\"WScript.Shell\")"));
    // The path quoted, so that one with spaces is not split into a program and arguments.
    QVERIFY(script.contains("    shell.Run \"\"\"\" & exePath & \"\"\"\", 1, False"));
    QVERIFY(script.contains("    WScript.Echo \"Error: No exe path provided.\""));

    // display.json is not among the files a first start writes.
    QVERIFY(!QFile::exists(config + "/display.json"));
}

void TestSettingManager::restartRecreatesOnlyMissingDirectories_data() {
    // removed is relative to config, and an empty string removes nothing.
    QTest::addColumn<QString>("removed");
    // For update.vbs, config.json and at_command.json: "default", "edited" or "missing".
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing removed") << QString() << QStringList{"edited", "edited", "edited"};
    QTest::newRow("file removed, directory kept")
        << "AhrsGroup/config.json" << QStringList{"edited", "missing", "edited"};
    // Removing the directory brings back its default file, while removing only the file (the row
    // above) leaves it missing.
    QTest::newRow("AhrsGroup directory removed") << "AhrsGroup" << QStringList{"edited", "default", "edited"};
    QTest::newRow("update directory removed") << "update" << QStringList{"default", "edited", "edited"};
    QTest::newRow("SerialAssistantGroup directory removed")
        << "SerialAssistantGroup" << QStringList{"edited", "edited", "default"};
    // Without config.ini, every default file is written again and the edits are lost.
    QTest::newRow("config.ini removed") << "config.ini" << QStringList{"default", "default", "default"};
}

void TestSettingManager::restartRecreatesOnlyMissingDirectories() {
    QFETCH(QString, removed);
    QFETCH(QStringList, expected);
    QTemporaryDir base;
    const QString config = base.path() + "/config";
    // The first start lays out the defaults. Their bytes are kept for comparison, then each file
    // is overwritten with "edited" to tell a regenerated file from a kept one.
    start(base.path());
    QMap<QString, QByteArray> defaults;
    for (const char* file : kDefaultFiles) {
        defaults[file] = readAll(config + "/" + file);
        writeAll(config + "/" + file, "edited");
    }
    if (!removed.isEmpty()) {
        const QString path = config + "/" + removed;
        // Directories and files need different removal calls, and a failed removal stops the row.
        QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
    }

    // The second start stands in for a restart of the program.
    start(base.path());

    for (int i = 0; i < 3; ++i) {
        const QString path = config + "/" + kDefaultFiles[i];
        if (expected[i] == "missing") {
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        } else {
            QCOMPARE(readAll(path),
                     expected[i] == "default" ? defaults[kDefaultFiles[i]] : QByteArray("edited"));
        }
    }
}

void TestSettingManager::movedInstallationRepointsPathKeys() {
    QTemporaryDir root;
    const QString oldBase = root.path() + "/old";
    const QString newBase = root.path() + "/new";
    QVERIFY(QDir().mkdir(oldBase));
    // Creates old/config with path keys pointing inside old, then moves the whole tree to new.
    start(oldBase);
    QVERIFY(QDir().rename(oldBase, newBase));

    SettingManager store(newBase);
    // The stored keys still name the old place until start-up records the current one.
    QCOMPARE(store.serialAssistantPath(), oldBase + "/config/SerialAssistantGroup/at_command.json");
    // Rewrites the default-file path keys to lie under the current base.
    store.recordDefaultFilePaths();
    QCOMPARE(store.serialAssistantPath(), newBase + "/config/SerialAssistantGroup/at_command.json");
    // This getter returns the update script path with backslashes, while config.ini below holds
    // the forward-slash form.
    QCOMPARE(store.updateVbsPath(), QString(newBase + "/config/update/update.vbs").replace('/', '\\'));
    // Writes config.ini while store is still alive, so the QSettings reader below sees the new
    // paths.
    store.sync();

    QSettings ini(newBase + "/config/config.ini", QSettings::IniFormat);
    QCOMPARE(ini.value("version/updateVbsPath").toString(), newBase + "/config/update/update.vbs");
    QCOMPARE(ini.value("ahrsGroup/ahrsGroupPath").toString(), newBase + "/config/AhrsGroup/config.json");
    QCOMPARE(ini.value("serialAssistantGroup/serialAssistantGroup").toString(),
             newBase + "/config/SerialAssistantGroup/at_command.json");
}

namespace {
// Pairs an ini key with the store's setter and getter for it, so one data-driven test covers each
// key. get is null where no getter is checked.
struct PathKey {
    const char* key;
    void (SettingManager::*set)(const QString&);
    QString (SettingManager::*get)() const;
};
// ahrsGroupPath has no getter entry, so its check ends at config.ini.
const PathKey kPathKeys[] = {
    {"file_history_path/ahrs_data_save_path", &SettingManager::setAhrsDataSavePath,
     &SettingManager::ahrsDataSavePath},
    {"file_history_path/firmware_file_path", &SettingManager::setFirmwareFilePath,
     &SettingManager::firmwareFilePath},
    {"file_history_path/param_table_config_path", &SettingManager::setParamTableConfigPath,
     &SettingManager::paramTableConfigPath},
    {"upgrade/pre_crc_path", &SettingManager::setPreCrcPath, &SettingManager::preCrcPath},
    {"upgrade/pre_crypt_path", &SettingManager::setPreCryptPath, &SettingManager::preCryptPath},
    {"upgrade/pre_save_crypt_path", &SettingManager::setPreSaveCryptPath, &SettingManager::preSaveCryptPath},
    {"serialAssistantGroup/serialAssistantGroup", &SettingManager::setSerialAssistantPath,
     &SettingManager::serialAssistantPath},
    {"ahrsGroup/ahrsGroupPath", &SettingManager::setAhrsGroupPath, nullptr},
    {"update/publicKey", &SettingManager::setUpdatePublicKey, &SettingManager::updatePublicKey},
    {"update/caFile", &SettingManager::setUpdateCaFile, &SettingManager::updateCaFile},
};
} // namespace

void TestSettingManager::keysRoundTripThroughConfigIni_data() {
    QTest::addColumn<int>("index");
    // Each row is named after its ini key, so a failing row names the key.
    for (int i = 0; i < int(sizeof(kPathKeys) / sizeof(kPathKeys[0])); ++i) {
        QTest::newRow(kPathKeys[i].key) << i;
    }
}

// Each setter lands in its own group and key of config.ini, and the next start reads it back.
void TestSettingManager::keysRoundTripThroughConfigIni() {
    QFETCH(int, index);
    const PathKey& key = kPathKeys[index];
    QTemporaryDir base;
    // The value has non-ASCII characters and a space, so it must survive config.ini's encoding
    // unchanged.
    const QString value = "D:/数据/记录 1";
    {
        SettingManager store(base.path());
        (store.*key.set)(value);
        // A second key is written alongside, so a setter that disturbed other keys would show.
        store.setBaudIndex(5);
    }
    // The store was destroyed at the closing brace, which wrote config.ini.
    QSettings ini(base.path() + "/config/config.ini", QSettings::IniFormat);
    QCOMPARE(ini.value(key.key).toString(), value);
    QCOMPARE(ini.value("port/baudIndex").toInt(), 5);

    // A fresh store on the same base must read back what the first one saved.
    SettingManager store(base.path());
    QCOMPARE(store.baudIndex(), 5);
    if (key.get) {
        QCOMPARE((store.*key.get)(), value);
    }
}

void TestSettingManager::windowGeometryRoundTrips() {
    QTemporaryDir base;
    // Arbitrary bytes with a zero byte inside, given with an explicit length so the array is not
    // cut at the zero.
    const QByteArray geometry("\x01\xd9\xd0\xcb\x00\x03 any bytes", 20);
    {
        SettingManager store(base.path());
        // A new store has no geometry saved yet.
        QVERIFY(store.mainWindowGeometry().isEmpty());
        store.setMainWindowGeometry(geometry);
    }
    // The earlier store wrote the geometry when it was destroyed; a temporary store on the same
    // base reads it back.
    QCOMPARE(SettingManager(base.path()).mainWindowGeometry(), geometry);
}

// Unsigned updates only on an explicit "true"; the stable channel unless another is named.
void TestSettingManager::updateDefaults_data() {
    QTest::addColumn<QString>("lines"); // of the [update] group
    QTest::addColumn<bool>("allowUnsigned");
    QTest::addColumn<QString>("channel");
    QTest::newRow("fresh") << "" << false << "stable";
    QTest::newRow("allowUnsigned=true") << "allowUnsigned=true" << true << "stable";
    QTest::newRow("allowUnsigned=TRUE") << "allowUnsigned=TRUE" << true << "stable";
    QTest::newRow("allowUnsigned=yes") << "allowUnsigned=yes" << false << "stable";
    QTest::newRow("allowUnsigned=1") << "allowUnsigned=1" << false << "stable";
    QTest::newRow("channel=beta") << "channel=beta" << false << "beta";
}

void TestSettingManager::updateDefaults() {
    QFETCH(QString, lines);
    QFETCH(bool, allowUnsigned);
    QFETCH(QString, channel);
    QTemporaryDir base;
    // Writes a complete config.ini first, so the appended group follows valid content.
    SettingManager(base.path()).sync();
    QFile ini(base.path() + "/config/config.ini");
    QVERIFY(ini.open(QIODevice::Append));
    // Appends an [update] group by hand; the "fresh" row's group is empty.
    ini.write("\n[update]\n" + lines.toUtf8() + "\n");
    ini.close();
    // Built after the edit, so it reads the appended lines.
    const SettingManager store(base.path());
    QCOMPARE(store.updateAllowUnsigned(), allowUnsigned);
    QCOMPARE(store.updateChannel(), channel);
}

// Workers read their keys (the firmware key, the update servers) while the GUI thread writes
// others: each read sees its own group, never one another thread opened.
void TestSettingManager::readsFromOtherThreadsWhileTheGuiThreadWrites() {
    QTemporaryDir base;
    SettingManager store(base.path());
    // 64 characters of 'a'. The readers only compare the value exactly.
    const QString key(64, 'a');
    store.setFirmwareKeyHex(key);
    store.setUpdateServers({"10.0.0.5"});
    // Set before the readers start. The writer loop checks after each write that baudIndex still
    // reads 7.
    store.setBaudIndex(7);
    constexpr int kRounds = 20000;
    std::atomic<int> wrong{0};
    std::atomic<bool> writing{true};
    // Each reader loops until writing is cleared and counts reads that differ from the expected
    // value. It captures read and expected by value, and store, wrong and writing by reference.
    const auto reader = [&](auto read, auto expected) {
        return QThread::create([&, read, expected] {
            while (writing)
                if ((store.*read)() != expected)
                    ++wrong;
        });
    };
    // unique_ptr deletes each thread at the end of the scope, after wait has confirmed it
    // finished.
    std::unique_ptr<QThread> keyReader(reader(&SettingManager::firmwareKeyHex, key));
    std::unique_ptr<QThread> serverReader(reader(&SettingManager::updateServers, QStringList{"10.0.0.5"}));
    keyReader->start();
    serverReader->start();
    // The loop writes a key neither reader uses, so any mismatch a reader sees comes from
    // concurrent access, not from a changed value.
    for (int i = 0; i < kRounds; ++i) {
        store.setPreCrcPath(QString::number(i));
        if (store.baudIndex() != 7)
            ++wrong;
    }
    // Clearing the flag only after all writes keeps the readers running through the whole write
    // loop.
    writing = false;
    QVERIFY(keyReader->wait(30000) && serverReader->wait(30000));
    QCOMPARE(wrong.load(), 0);
    // The last write wins, which is round kRounds - 1 = 19999.
    QCOMPARE(store.preCrcPath(), QString::number(kRounds - 1));
}

QTEST_GUILESS_MAIN(TestSettingManager)
#include "tst_settingmanager.moc"
