// The software update dialog against a real FTP server on 127.0.0.1: which offers count as
// newer, the change list, the downloads into "setup" and when the installer starts, cancelling,
// refused names and digests, the launcher script, and a dead server beside a live one. The
// launch goes to a recorder: no installer runs and the test process is not ended.

#include "core/settingmanager.h"
#include "dialogs/update/upgradedialog.h"
#include "platform/installerlauncher.h"
#include "support/ftpserver.h"
#include "support/promptrecorder.h"
#include "support/testenvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>
#include <memory>

namespace {

constexpr int kTimeoutMs = 20000;
constexpr char kServerDir[] = "/Filter/updata_software/IMU/";

// Keeps what would have been started, from the worker's thread.
class RecordingLauncher : public InstallerLauncher {
public:
    RecordingLauncher() { InstallerLauncher::install(this); }
    ~RecordingLauncher() override { InstallerLauncher::install(nullptr); }

    bool start(const QString& launcherScript, const QString& installer) override {
        QMutexLocker lock(&m_mutex);
        m_starts << QStringList{launcherScript, installer};
        return true;
    }
    void endProgram() override {
        QMutexLocker lock(&m_mutex);
        ++m_ends;
    }
    QList<QStringList> starts() const {
        QMutexLocker lock(&m_mutex);
        return m_starts;
    }
    int ends() const {
        QMutexLocker lock(&m_mutex);
        return m_ends;
    }
    void clear() {
        QMutexLocker lock(&m_mutex);
        m_starts.clear();
        m_ends = 0;
    }

private:
    mutable QMutex m_mutex;
    QList<QStringList> m_starts;
    int m_ends = 0;
};

QJsonArray jsonArray(const QStringList& strings) {
    return QJsonArray::fromStringList(strings);
}

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray payload(int size, char fill) {
    return QByteArray(size, fill);
}

} // namespace

class TestUpgradeDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void newerOffer_data();
    void newerOffer();
    void changeLines();
    void oneFile_data();
    void oneFile();
    void severalFiles();
    void cancelDuringDownload();
    void refusedDownload_data();
    void refusedDownload();
    void launcherScriptReplaced();
    void deadServerBesideLiveOne();
    void noServerConfigured();

private:
    // A version file offering 1.2.0 with the given files (server names under kServerDir).
    QJsonObject offer(const QStringList& names, int totalSize) const;
    void publish(const QJsonObject& versionFile);
    UpgradeDialog* openDialog();
    QTextBrowser* changeList() const {
        return m_dialog->findChild<QTextBrowser*>("textBrowser_update_content");
    }
    QProgressBar* progressBar() const { return m_dialog->findChild<QProgressBar*>("progressBar"); }
    void click(const char* button) {
        QTest::mouseClick(m_dialog->findChild<QPushButton*>(button), Qt::LeftButton);
    }
    QString setupDir() const { return m_workDir.path() + "/setup"; }
    QStringList setupFiles() const { return QDir(setupDir()).entryList(QDir::Files); }

    TestEnvironment m_env;
    FtpServer m_server;
    QTemporaryDir m_workDir;
    RecordingLauncher m_launcher;
    std::unique_ptr<PromptRecorder> m_prompts;
    std::unique_ptr<UpgradeDialog> m_dialog;
};

void TestUpgradeDialog::initTestCase() {
    QVERIFY2(m_server.isRunning(), qPrintable(m_server.startError()));
    QVERIFY(m_workDir.isValid());
    // Downloads go to "setup" under the current directory.
    QVERIFY(QDir::setCurrent(m_workDir.path()));
}

void TestUpgradeDialog::init() {
    TestEnvironment::resetProcessState();
    SettingManager::instance().setUpdateServers({m_server.address()});
    QDir(setupDir()).removeRecursively();
    m_launcher.clear();
    m_prompts = std::make_unique<PromptRecorder>();
}

void TestUpgradeDialog::cleanup() {
    m_dialog.reset();
    m_prompts.reset();
}

QJsonObject TestUpgradeDialog::offer(const QStringList& names, int totalSize) const {
    QStringList paths;
    for (const QString& name : names)
        paths << (name.isEmpty() ? name : kServerDir + name);
    return QJsonObject{{"version", QJsonArray{1, 2, 0}}, {"update_time", "2024-05-01 10:00:00"},
                       {"exe_name", "DAZIrarav.exe"},    {"new_file_path", jsonArray(paths)},
                       {"total_size", totalSize},        {"update_content", jsonArray({"first change"})},
                       {"is_update_vbs", "0"},           {"update_vbs_content", ""}};
}

void TestUpgradeDialog::publish(const QJsonObject& versionFile) {
    QVERIFY(m_server.putVersionFile(QJsonDocument(versionFile).toJson()));
}

UpgradeDialog* TestUpgradeDialog::openDialog() {
    m_dialog = std::make_unique<UpgradeDialog>();
    return m_dialog.get();
}

void TestUpgradeDialog::newerOffer_data() {
    QTest::addColumn<QJsonArray>("version");
    QTest::addColumn<bool>("newer");
    QTest::newRow("1.1.0") << QJsonArray{1, 1, 0} << false;
    QTest::newRow("1.0.9") << QJsonArray{1, 0, 9} << false;
    QTest::newRow("1.1.0.1") << QJsonArray{1, 1, 0, 1} << true;
    QTest::newRow("1.2") << QJsonArray{1, 2} << true;
    QTest::newRow("2") << QJsonArray{2} << true;
    QTest::newRow("empty") << QJsonArray{} << false;
}

void TestUpgradeDialog::newerOffer() {
    QFETCH(QJsonArray, version);
    QFETCH(bool, newer);
    QJsonObject versionFile = offer({"setup.bin"}, 10);
    versionFile["version"] = version;
    publish(versionFile);
    openDialog();
    if (newer) {
        QTRY_COMPARE_WITH_TIMEOUT(changeList()->toPlainText(), QString("1:first change"), kTimeoutMs);
        QVERIFY(m_dialog->isVisible());
        QVERIFY(m_dialog->isModal());
        return;
    }
    // Without a newer offer, "升级" checks once more and then says there is nothing.
    click("button_upgrade");
    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->shown("暂无更新"), kTimeoutMs);
    QCOMPARE(m_prompts->messages.last().title, QString("提示"));
    QVERIFY(changeList()->toPlainText().isEmpty());
}

void TestUpgradeDialog::changeLines() {
    QJsonObject versionFile = offer({"setup.bin"}, 10);
    versionFile["update_content"] = jsonArray({"a", "", "b"});
    publish(versionFile);
    openDialog();
    QTRY_COMPARE_WITH_TIMEOUT(changeList()->toPlainText(), QString("1:a\n2:b"), kTimeoutMs);
}

void TestUpgradeDialog::oneFile_data() {
    QTest::addColumn<int>("totalSize");
    QTest::addColumn<bool>("launched");
    QTest::newRow("all 150 bytes") << 150 << true;
    QTest::newRow("151 announced") << 151 << false;
}

void TestUpgradeDialog::oneFile() {
    QFETCH(int, totalSize);
    QFETCH(bool, launched);
    const QByteArray bytes = payload(150, 'x');
    QVERIFY(m_server.putFile(QString(kServerDir) + "setup-1.2.0.bin", bytes));
    publish(offer({"setup-1.2.0.bin"}, totalSize));
    openDialog();
    QTRY_VERIFY_WITH_TIMEOUT(!changeList()->toPlainText().isEmpty(), kTimeoutMs);
    click("button_upgrade");

    const QString file = setupDir() + "/setup-1.2.0.bin";
    if (launched) {
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher.ends(), 1, kTimeoutMs);
        QCOMPARE(m_launcher.starts(),
                 (QList<QStringList>{{SettingManager::instance().updateVbsPath(), file}}));
        QTRY_COMPARE_WITH_TIMEOUT(progressBar()->value(), 100, kTimeoutMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(m_prompts->shown("下载不完整"), kTimeoutMs);
        QVERIFY(m_launcher.starts().isEmpty());
        QCOMPARE(m_launcher.ends(), 0);
    }
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), bytes);
}

void TestUpgradeDialog::severalFiles() {
    const QStringList names{"part-a.bin", "part-b.bin", "part-c.bin"};
    const QList<QByteArray> contents{payload(1000, 'a'), payload(40000, 'b'), payload(150, 'c')};
    int total = 0;
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY(m_server.putFile(kServerDir + names[i], contents[i]));
        total += contents[i].size();
    }
    publish(offer(names, total));
    openDialog();
    QTRY_VERIFY_WITH_TIMEOUT(!changeList()->toPlainText().isEmpty(), kTimeoutMs);
    click("button_upgrade");
    QTRY_COMPARE_WITH_TIMEOUT(m_launcher.ends(), 1, kTimeoutMs);

    // Every file is written before the start, and the start names one of them: the last to finish.
    QCOMPARE(setupFiles(), names);
    for (int i = 0; i < names.size(); ++i) {
        QFile written(setupDir() + "/" + names[i]);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), contents[i]);
    }
    QCOMPARE(m_launcher.starts().size(), 1);
    QVERIFY(names.contains(QFileInfo(m_launcher.starts().first().value(1)).fileName()));
    QCOMPARE(QFileInfo(m_launcher.starts().first().value(1)).absolutePath(), setupDir());
}

void TestUpgradeDialog::cancelDuringDownload() {
    // A server held to 64 KiB/s: the 256 KiB download lasts seconds, so the cancel that follows
    // "升级" at once reaches the worker while it runs. (Qt's FTP transfer reports its progress
    // when a file is complete, so the bar cannot show that it started.)
    FtpServer::Options slow;
    slow.bytesPerSecond = 64 * 1024;
    FtpServer slowServer(slow);
    QVERIFY2(slowServer.isRunning(), qPrintable(slowServer.startError()));
    SettingManager::instance().setUpdateServers({slowServer.address()});
    const QByteArray bytes = payload(256 * 1024, 'z');
    QVERIFY(slowServer.putFile(QString(kServerDir) + "big.bin", bytes));
    QVERIFY(slowServer.putVersionFile(QJsonDocument(offer({"big.bin"}, bytes.size())).toJson()));

    openDialog();
    QTRY_VERIFY_WITH_TIMEOUT(!changeList()->toPlainText().isEmpty(), kTimeoutMs);
    click("button_upgrade");
    click("button_cancel");
    QVERIFY(!m_dialog->isVisible());

    // The download runs on and its file is written; the dialog's end waits for the worker.
    const QString file = setupDir() + "/big.bin";
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(file).size(), qint64(bytes.size()), kTimeoutMs);
    m_dialog.reset();
    QVERIFY(m_launcher.starts().isEmpty());
    QCOMPARE(m_launcher.ends(), 0);
    QVERIFY(m_prompts->messages.isEmpty());
}

void TestUpgradeDialog::refusedDownload_data() {
    QTest::addColumn<QString>("serverPath");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<bool>("launched");
    const QByteArray bytes = payload(150, 'x');
    QTest::newRow("climbing name") << "../evil"
                                   << "" << false;
    QTest::newRow("backslash name") << QString(kServerDir) + "..\\evil"
                                    << "" << false;
    QTest::newRow("wrong digest") << QString(kServerDir) + "setup.bin" << sha256Hex("other bytes") << false;
    QTest::newRow("matching digest") << QString(kServerDir) + "setup.bin" << sha256Hex(bytes) << true;
}

void TestUpgradeDialog::refusedDownload() {
    QFETCH(QString, serverPath);
    QFETCH(QString, digest);
    QFETCH(bool, launched);
    const QByteArray bytes = payload(150, 'x');
    QVERIFY(m_server.putFile(QString(kServerDir) + "setup.bin", bytes));
    QJsonObject versionFile = offer({}, bytes.size());
    versionFile["new_file_path"] = jsonArray({serverPath});
    if (!digest.isEmpty())
        versionFile["sha256"] = jsonArray({digest});
    publish(versionFile);
    openDialog();
    QTRY_VERIFY_WITH_TIMEOUT(!changeList()->toPlainText().isEmpty(), kTimeoutMs);
    click("button_upgrade");

    if (launched) {
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher.ends(), 1, kTimeoutMs);
        QCOMPARE(setupFiles(), QStringList{"setup.bin"});
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->shown("校验失败"), kTimeoutMs);
    QVERIFY(m_launcher.starts().isEmpty());
    QCOMPARE(m_launcher.ends(), 0);
    QVERIFY(setupFiles().isEmpty());
    QVERIFY(!QFileInfo::exists(m_workDir.path() + "/evil"));
}

void TestUpgradeDialog::launcherScriptReplaced() {
    const QString script = SettingManager::instance().updateVbsFile();
    QFile original(script);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    QJsonObject versionFile = offer({"setup.bin"}, 10);
    versionFile["update_vbs_content"] = "' the new launcher\nWScript.Echo 1\n";
    publish(versionFile);
    openDialog();
    QTRY_VERIFY_WITH_TIMEOUT(!changeList()->toPlainText().isEmpty(), kTimeoutMs);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), before); // "is_update_vbs" other than "1" leaves it alone
    original.close();
    m_dialog.reset();

    versionFile["is_update_vbs"] = "1";
    publish(versionFile);
    openDialog();
    QTRY_VERIFY_WITH_TIMEOUT(!changeList()->toPlainText().isEmpty(), kTimeoutMs);
    QVERIFY(original.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(QString::fromUtf8(original.readAll()), QString("' the new launcher\nWScript.Echo 1\n"));
}

void TestUpgradeDialog::deadServerBesideLiveOne() {
    SettingManager::instance().setUpdateServers({m_server.deadAddress(), m_server.address()});
    const QByteArray bytes = payload(150, 'x');
    QVERIFY(m_server.putFile(QString(kServerDir) + "setup.bin", bytes));
    publish(offer({"setup.bin"}, bytes.size()));
    openDialog();
    QTRY_COMPARE_WITH_TIMEOUT(changeList()->toPlainText(), QString("1:first change"), kTimeoutMs);
    // The download goes to the server that answered.
    click("button_upgrade");
    QTRY_COMPARE_WITH_TIMEOUT(m_launcher.ends(), 1, kTimeoutMs);
    QCOMPARE(setupFiles(), QStringList{"setup.bin"});
}

void TestUpgradeDialog::noServerConfigured() {
    SettingManager::instance().setUpdateServers({});
    publish(offer({"setup.bin"}, 10));
    openDialog();
    click("button_upgrade");
    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->shown("暂无更新"), kTimeoutMs);
    QVERIFY(changeList()->toPlainText().isEmpty());
}

QTEST_MAIN(TestUpgradeDialog)
#include "tst_upgradedialog.moc"
