// Starts the real program from a fresh installation directory and a separate working directory,
// then checks what its start-up leaves on disk.

#include "core/appversion.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// A single test slot that runs the real program once and then inspects the files its first start
// left behind.
class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStartPreparesInstallation();
};

// The binary is copied into an empty install directory and started from a separate working
// directory. The test waits for config.ini to appear and then kills the program. It then checks
// the settings and where each file and directory ended up.
void TestStartup::firstStartPreparesInstallation() {
    QTemporaryDir root;
    const QString installDir = root.path() + "/install";
    const QString workDir = root.path() + "/work";
    QVERIFY(QDir().mkdir(installDir) && QDir().mkdir(workDir));
    const QString program = installDir + "/DAZIrarav";
    // The copy sits in a directory with nothing else beside it, so every file found there later
    // was made by this start.
    QVERIFY(QFile::copy(QString(DAZI_BIN_DIR) + "/DAZIrarav", program));

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the GUI program start without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(workDir);
    // Forwarding the channels puts the program's own output into the test log.
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(program, {});
    QVERIFY(app.waitForStarted(10000));

    // config.ini is written by the settings object in the background once the event loop runs.
    const QString config = installDir + "/config";
    const QString ini = config + "/config.ini";
    // The test polls for up to 30 s and treats the appearance of this key as the sign that the
    // file has been written.
    QTRY_VERIFY_WITH_TIMEOUT(
        QSettings(ini, QSettings::IniFormat).contains("serialAssistantGroup/serialAssistantGroup"), 30000);
    // A program that died during start-up would fail here, before its leftovers are judged.
    QCOMPARE(app.state(), QProcess::Running);
    app.kill();
    QVERIFY(app.waitForFinished(10000));

    QSettings settings(ini, QSettings::IniFormat);
    QCOMPARE(settings.value("port/baudIndex").toInt(), 0);
    // The version the about box shows.
    QCOMPARE(settings.value("version/number").toString(), QString::fromLatin1(kAppVersion));
    // The expected name carries a .exe suffix that the copied file lacks.
    QCOMPARE(settings.value("exe_info/exe_name").toString(), QString("DAZIrarav.exe"));
    // Paths are stored absolute and lie under the install directory, not the working directory.
    QCOMPARE(settings.value("version/updateVbsPath").toString(), config + "/update/update.vbs");
    QCOMPARE(settings.value("ahrsGroup/ahrsGroupPath").toString(), config + "/AhrsGroup/config.json");
    QCOMPARE(settings.value("serialAssistantGroup/serialAssistantGroup").toString(),
             config + "/SerialAssistantGroup/at_command.json");
    // Each of the three bundled files must exist and must not be empty.
    for (const char* file :
         {"update/update.vbs", "AhrsGroup/config.json", "SerialAssistantGroup/at_command.json"}) {
        QVERIFY2(QFileInfo(config + "/" + file).size() > 0, file);
    }
    QVERIFY(!QFile::exists(config + "/display.json"));

    // Dumps beside the program, the log under the working directory.
    QVERIFY(QFileInfo(installDir + "/crashes").isDir());
    QVERIFY(!QFile::exists(workDir + "/crashes"));
    QVERIFY(!QFile::exists(workDir + "/config"));
    QVERIFY(!QFile::exists(installDir + "/log"));
    // There must be exactly one log file, named like "YYYY-MM-DD hh-mm-ss-log.txt".
    const QStringList logs = QDir(workDir + "/log").entryList(QDir::Files);
    QCOMPARE(logs.size(), 1);
    QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d-log\\.txt$")
                 .match(logs.first())
                 .hasMatch(),
             qPrintable(logs.first()));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
