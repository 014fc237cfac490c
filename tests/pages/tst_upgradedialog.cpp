// The software update dialog against a real FTP server on 127.0.0.1: which offers count as
// newer, the change list, the downloads into a private temporary directory and when the
// installer the offer names starts, cancelling (and aborting the download) by every way of
// closing, refused names and digests, downloads larger than signed or stalled, signatures and
// the refusal of unsigned offers without a key, the question before an unsigned installer,
// launches held back by an upgrade or a recording, an installer changed before its start, the
// launcher script, a dead server beside a live one and a higher version from a second server.
// The launch goes to a recorder: no installer runs and the test process is not ended.

#include "core/settingmanager.h"
#include "dialogs/update/upgradedialog.h"
#include "link/serialportmanager.h"
#include "link/parameterservice.h"
#include "platform/installerlauncher.h"
#include "support/followedupgrade.h"
#include "support/ftpserver.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/signingkey.h"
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
#include <optional>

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
        return m_startSucceeds;
    }
    void setStartSucceeds(bool succeeds) {
        QMutexLocker lock(&m_mutex);
        m_startSucceeds = succeeds;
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
        m_startSucceeds = true;
    }

private:
    mutable QMutex m_mutex;
    bool m_startSucceeds = true;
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

const QString kUnsignedQuestion = QStringLiteral("此更新没有签名：无法确认它来自发布者，也无法确认文件未被篡"
                                                 "改。运行它可能让恶意程序在本机运行。仍要运行安装程序吗？");

// Answers as PromptRecorder does, and changes the installer a question names while it is open.
class TamperingPrompts : public PromptRecorder {
public:
    QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) override {
        if (icon == QMessageBox::Question) {
            QFile installer(text.section('\n', -1));
            if (installer.open(QIODevice::Append))
                installer.write("!");
        }
        return PromptRecorder::showMessage(parent, icon, title, text, buttons, defaultButton);
    }
};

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
    void closingCancelsTheDownload_data();
    void closingCancelsTheDownload();
    void refusedDownload_data();
    void refusedDownload();
    void boundedDownload_data();
    void boundedDownload();
    void launcherScriptNeverFromTheServer();
    void unwritableLauncherScriptFails();
    void installerChangedBeforeItsStart();
    void deadServerBesideLiveOne();
    void higherVersionFromASecondServer();
    void noServerConfigured();
    void noKeyRefusesEveryOffer();
    void signedOffer_data();
    void signedOffer();
    void unsignedInstallerAsksFirst_data();
    void unsignedInstallerAsksFirst();
    void launchHeldBack_data();
    void launchHeldBack();
    void failedStartIsReported();

private:
    // A version file offering 1.2.0 with the given files (server names under kServerDir), the
    // first of them the installer.
    QJsonObject offer(const QStringList& names, int totalSize) const;
    // A server that holds downloads of 64 KiB or more for holdMs before their first byte.
    FtpServer& heldServer(int holdMs);
    void publish(const QJsonObject& versionFile);
    UpgradeDialog* openDialog();
    QTextBrowser* changeList() const {
        return m_dialog->findChild<QTextBrowser*>("textBrowser_update_content");
    }
    QProgressBar* progressBar() const { return m_dialog->findChild<QProgressBar*>("progressBar"); }
    void click(const char* button) {
        QTest::mouseClick(m_dialog->findChild<QPushButton*>(button), Qt::LeftButton);
    }
    // The private directories downloads went into (the temporary directory is the test's own).
    QStringList downloadDirs() const {
        return QDir(tempDir()).entryList({"DAZIrarav-update-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QString tempDir() const { return m_workDir.path() + "/tmp"; }
    // The installer the recorder was asked to start.
    QString startedInstaller() const { return m_launcher.starts().value(0).value(1); }
    QString launcherScript() const {
        return QDir::toNativeSeparators(SettingManager::instance().updateVbsFile());
    }
    // The installer at path holds bytes, in a private download directory.
    void verifyDownloaded(const QString& path, const QString& name, const QByteArray& bytes);

    TestEnvironment m_env;
    FtpServer m_server;
    std::unique_ptr<FtpServer> m_heldServer; // made by the first test that needs it
    int m_heldMs = 0;
    QTemporaryDir m_workDir;
    RecordingLauncher m_launcher;
    std::unique_ptr<PromptRecorder> m_prompts;
    std::unique_ptr<UpgradeDialog> m_dialog;
};

void TestUpgradeDialog::initTestCase() {
    QVERIFY2(m_server.isRunning(), qPrintable(m_server.startError()));
    QVERIFY(m_workDir.isValid());
    // Nothing is downloaded into the current directory: it is where an older version wrote.
    QVERIFY(QDir::setCurrent(m_workDir.path()));
    // Downloads go under the temporary directory; this one is the test's own.
    qputenv("TMPDIR", QFile::encodeName(tempDir()));
    // A transfer that stalls ends after 1.5 s instead of 30 s.
    TestEnvironment::shortenPacing();
}

void TestUpgradeDialog::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
    SettingManager::instance().setUpdateServers({m_server.address()});
    SettingManager::instance().setUpdatePublicKey(QString());
    // The offers here are unsigned unless a test signs them: a test bench takes them, asking.
    SettingManager::instance().setUpdateAllowUnsigned(true);
    QDir(tempDir()).removeRecursively();
    QVERIFY(QDir().mkpath(tempDir()));
    m_launcher.clear();
    m_prompts = std::make_unique<PromptRecorder>();
    m_prompts->questionAnswer = QMessageBox::Yes;
}

FtpServer& TestUpgradeDialog::heldServer(int holdMs) {
    if (!m_heldServer || m_heldMs != holdMs) {
        FtpServer::Options held;
        held.holdMs = holdMs;
        m_heldServer.reset(); // one at a time
        m_heldServer = std::make_unique<FtpServer>(held);
        m_heldMs = holdMs;
    }
    return *m_heldServer;
}

void TestUpgradeDialog::verifyDownloaded(const QString& path, const QString& name, const QByteArray& bytes) {
    const QFileInfo info(path);
    QCOMPARE(info.fileName(), name);
    QCOMPARE(info.absolutePath(), tempDir() + "/" + downloadDirs().value(0));
    QCOMPARE(QFileInfo(info.absolutePath()).permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
             QFileDevice::Permissions());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    QVERIFY(!QFileInfo::exists(m_workDir.path() + "/setup"));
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
                       {"exe_name", names.value(0)},     {"new_file_path", jsonArray(paths)},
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
    // The server's text is shown as it reads, never as markup.
    versionFile["update_content"] = jsonArray({"a", "", "<b>b</b>"});
    publish(versionFile);
    openDialog();
    QTRY_COMPARE_WITH_TIMEOUT(changeList()->toPlainText(), QString("1:a\n2:<b>b</b>"), kTimeoutMs);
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

    if (launched) {
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher.ends(), 1, kTimeoutMs);
        QCOMPARE(m_launcher.starts(), (QList<QStringList>{{launcherScript(), startedInstaller()}}));
        verifyDownloaded(startedInstaller(), "setup-1.2.0.bin", bytes);
        QTRY_COMPARE_WITH_TIMEOUT(progressBar()->value(), 100, kTimeoutMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(m_prompts->shown("下载不完整"), kTimeoutMs);
        QVERIFY(m_launcher.starts().isEmpty());
        QCOMPARE(m_launcher.ends(), 0);
        QVERIFY(downloadDirs().isEmpty()); // a failed download keeps nothing
    }
}

void TestUpgradeDialog::severalFiles() {
    const QStringList names{"part-a.bin", "part-b.bin", "part-c.bin"};
    const QList<QByteArray> contents{payload(1000, 'a'), payload(40000, 'b'), payload(150, 'c')};
    int total = 0;
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY(m_server.putFile(kServerDir + names[i], contents[i]));
        total += contents[i].size();
    }
    // The installer is the file the offer names, not the last one to arrive.
    QJsonObject versionFile = offer(names, total);
    versionFile["exe_name"] = "part-b.bin";
    publish(versionFile);
    openDialog();
    QTRY_VERIFY_WITH_TIMEOUT(!changeList()->toPlainText().isEmpty(), kTimeoutMs);
    click("button_upgrade");
    QTRY_COMPARE_WITH_TIMEOUT(m_launcher.ends(), 1, kTimeoutMs);

    // Every file is written before the start, beside the installer.
    QCOMPARE(m_launcher.starts().size(), 1);
    verifyDownloaded(startedInstaller(), "part-b.bin", contents[1]);
    const QDir downloads = QFileInfo(startedInstaller()).absoluteDir();
    QCOMPARE(downloads.entryList(QDir::Files), names);
    for (int i = 0; i < names.size(); ++i) {
        QFile written(downloads.filePath(names[i]));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), contents[i]);
    }
}

void TestUpgradeDialog::closingCancelsTheDownload_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("取消") << "cancel";
    QTest::newRow("window button") << "close";
    QTest::newRow("Esc") << "escape";
}

void TestUpgradeDialog::closingCancelsTheDownload() {
    QFETCH(QString, how);
    // A server that holds the 128 KiB download for a second, so the closing that follows
    // "升级" at once reaches the worker while it runs. (Qt's FTP transfer reports its progress
    // when a file is complete, so the bar cannot show that it started.) The rows share it.
    FtpServer& server = heldServer(1000);
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    SettingManager::instance().setUpdateServers({server.address()});
    const QByteArray bytes = payload(128 * 1024, 'z');
    QVERIFY(server.putFile(QString(kServerDir) + "big.bin", bytes));
    QVERIFY(server.putVersionFile(QJsonDocument(offer({"big.bin"}, bytes.size())).toJson()));

    openDialog();
    QTRY_VERIFY_WITH_TIMEOUT(!changeList()->toPlainText().isEmpty(), kTimeoutMs);
    click("button_upgrade");
    if (how == "cancel")
        click("button_cancel");
    else if (how == "close")
        m_dialog->close();
    else
        QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    QVERIFY(!m_dialog->isVisible());

    // The download is aborted and its directory removed at once; past the server's hold nothing
    // more arrives, and the dialog's end waits for the worker.
    QTRY_VERIFY_WITH_TIMEOUT(downloadDirs().isEmpty(), kTimeoutMs);
    QTest::qWait(1200);
    QVERIFY(downloadDirs().isEmpty());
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
    QJsonObject versionFile = offer({"setup.bin"}, bytes.size());
    versionFile["new_file_path"] = jsonArray({serverPath});
    if (!digest.isEmpty())
        versionFile["sha256"] = jsonArray({digest});
    publish(versionFile);
    openDialog();
    QTRY_VERIFY_WITH_TIMEOUT(!changeList()->toPlainText().isEmpty(), kTimeoutMs);
    click("button_upgrade");

    if (launched) {
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher.ends(), 1, kTimeoutMs);
        verifyDownloaded(startedInstaller(), "setup.bin", bytes);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->shown("校验失败"), kTimeoutMs);
    QVERIFY(m_launcher.starts().isEmpty());
    QCOMPARE(m_launcher.ends(), 0);
    QVERIFY(downloadDirs().isEmpty());
    QVERIFY(!QFileInfo::exists(m_workDir.path() + "/evil"));
    QVERIFY(!QFileInfo::exists(tempDir() + "/evil"));
}

void TestUpgradeDialog::boundedDownload_data() {
    QTest::addColumn<int>("served"); // bytes on the server
    QTest::addColumn<int>("holdMs"); // before the first byte
    QTest::addColumn<QString>("text");
    QTest::newRow("larger than signed") << 3 * 1024 * 1024 << 0 << "下载超出签名的大小";
    QTest::newRow("stalled") << 1024 << 60000 << "下载停滞，已中止";
    QTest::newRow("other installer named") << 1024 << 0 << "更新中没有安装程序：other.exe";
}

void TestUpgradeDialog::boundedDownload() {
    QFETCH(int, served);
    QFETCH(int, holdMs);
    QFETCH(QString, text);
    // The held server holds files of 64 KiB or more: the stalled one is that large.
    FtpServer& server = holdMs > 0 ? heldServer(holdMs) : m_server;
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    SettingManager::instance().setUpdateServers({server.address()});
    QVERIFY(server.putLargeFile(QString(kServerDir) + "setup.bin", holdMs > 0 ? 128 * 1024 : served));
    QJsonObject versionFile = offer({"setup.bin"}, 1024);
    versionFile["file_size"] = QJsonArray{1024};
    if (text.contains("other.exe"))
        versionFile["exe_name"] = "other.exe";
    QVERIFY(server.putVersionFile(QJsonDocument(versionFile).toJson()));
    openDialog();
    QTRY_VERIFY_WITH_TIMEOUT(!changeList()->toPlainText().isEmpty(), kTimeoutMs);
    click("button_upgrade");
    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->shown(text), kTimeoutMs);
    QVERIFY(m_launcher.starts().isEmpty());
    QVERIFY(downloadDirs().isEmpty());
}

void TestUpgradeDialog::launcherScriptNeverFromTheServer() {
    const QString script = SettingManager::instance().updateVbsFile();
    QFile original(script);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray programOwn = original.readAll();
    original.close();
    QVERIFY(programOwn.contains("WScript.Arguments"));
    // Whatever an older version left there is replaced by the program's own text at the launch.
    QVERIFY(original.open(QIODevice::WriteOnly | QIODevice::Truncate));
    original.write("' left by an older version\n");
    original.close();

    const QByteArray bytes = payload(150, 'x');
    QVERIFY(m_server.putFile(QString(kServerDir) + "setup.bin", bytes));
    QJsonObject versionFile = offer({"setup.bin"}, bytes.size());
    versionFile["is_update_vbs"] = "1";
    versionFile["update_vbs_content"] = "CreateObject(\"WScript.Shell\").Run \"calc\"\n";
    publish(versionFile);
    openDialog();
    QTRY_VERIFY_WITH_TIMEOUT(!changeList()->toPlainText().isEmpty(), kTimeoutMs);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), QByteArray("' left by an older version\n"));
    original.close();
    click("button_upgrade");
    QTRY_COMPARE_WITH_TIMEOUT(m_launcher.ends(), 1, kTimeoutMs);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), programOwn);
    QCOMPARE(m_launcher.starts().value(0).value(0), launcherScript());
}

void TestUpgradeDialog::unwritableLauncherScriptFails() {
    // The script's place is taken by a directory: no script, no start, and no other path is tried.
    const QString scriptFile = SettingManager::instance().updateVbsFile();
    QVERIFY(QFile::remove(scriptFile));
    QVERIFY(QDir().mkpath(scriptFile));
    const QByteArray bytes = payload(150, 'x');
    QVERIFY(m_server.putFile(QString(kServerDir) + "setup.bin", bytes));
    publish(offer({"setup.bin"}, bytes.size()));
    openDialog();
    QTRY_VERIFY_WITH_TIMEOUT(!changeList()->toPlainText().isEmpty(), kTimeoutMs);
    click("button_upgrade");
    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->shown("启动脚本无法写入：" + launcherScript()), kTimeoutMs);
    QVERIFY(m_launcher.starts().isEmpty());
    QCOMPARE(m_launcher.ends(), 0);
    QVERIFY(QDir(scriptFile).removeRecursively());
    QVERIFY(SettingManager::instance().writeUpdateScript());
}

void TestUpgradeDialog::installerChangedBeforeItsStart() {
    // While the question about the unsigned installer is open, the file changes.
    m_prompts.reset();
    m_prompts = std::make_unique<TamperingPrompts>();
    m_prompts->questionAnswer = QMessageBox::Yes;
    const QByteArray bytes = payload(150, 'x');
    QVERIFY(m_server.putFile(QString(kServerDir) + "setup.bin", bytes));
    publish(offer({"setup.bin"}, bytes.size()));
    openDialog();
    QTRY_VERIFY_WITH_TIMEOUT(!changeList()->toPlainText().isEmpty(), kTimeoutMs);
    click("button_upgrade");
    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->shown("校验失败"), kTimeoutMs);
    QVERIFY(m_launcher.starts().isEmpty());
    QCOMPARE(m_launcher.ends(), 0);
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
    verifyDownloaded(startedInstaller(), "setup.bin", bytes);
}

void TestUpgradeDialog::higherVersionFromASecondServer() {
    FtpServer& second = heldServer(1000);
    QVERIFY2(second.isRunning(), qPrintable(second.startError()));
    SettingManager::instance().setUpdateServers({m_server.address(), second.address()});
    QVERIFY(m_server.putFile(QString(kServerDir) + "setup.bin", payload(150, 'x')));
    publish(offer({"setup.bin"}, 150));
    QJsonObject higher = offer({"setup.bin"}, 300);
    higher["version"] = QJsonArray{1, 3};
    higher["update_content"] = jsonArray({"higher change"});
    QVERIFY(second.putFile(QString(kServerDir) + "setup.bin", payload(300, 'y')));
    QVERIFY(second.putVersionFile(QJsonDocument(higher).toJson()));
    openDialog();
    // Shown once, whichever answered first: the higher version's lines alone.
    QTRY_COMPARE_WITH_TIMEOUT(changeList()->toPlainText(), QString("1:higher change"), kTimeoutMs);
    click("button_upgrade");
    QTRY_COMPARE_WITH_TIMEOUT(m_launcher.ends(), 1, kTimeoutMs);
    verifyDownloaded(startedInstaller(), "setup.bin", payload(300, 'y'));
}

void TestUpgradeDialog::noServerConfigured() {
    // Not "暂无更新", which reads as up to date: the user learns where to set a server.
    const QString text =
        "未设置更新服务器：请在 config/config.ini 的 [update] 组中设置 servers（服务器地址，多个用逗号分隔）";
    SettingManager::instance().setUpdateServers({});
    publish(offer({"setup.bin"}, 10));
    openDialog();
    QCOMPARE(changeList()->toPlainText(), text);
    // Nothing to upgrade from until a server is set.
    QVERIFY(!m_dialog->findChild<QPushButton*>("button_upgrade")->isEnabled());
}

void TestUpgradeDialog::noKeyRefusesEveryOffer() {
    // A fresh configuration: no key, unsigned offers not allowed. Nothing is asked of the server.
    const QString text =
        "未配置更新签名公钥，不安装未签名的更新：请在 config/config.ini 的 [update] 组中设置 "
        "publicKey（发布者的公钥）";
    SettingManager::instance().setUpdateAllowUnsigned(false);
    const QByteArray bytes = payload(150, 'x');
    QVERIFY(m_server.putFile(QString(kServerDir) + "setup.bin", bytes));
    publish(offer({"setup.bin"}, bytes.size()));
    openDialog();
    QCOMPARE(changeList()->toPlainText(), text);
    click("button_upgrade");
    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->shown(text), kTimeoutMs);
    QVERIFY(!m_dialog->isModal()); // no offer was shown
    QVERIFY(downloadDirs().isEmpty());
    QVERIFY(m_launcher.starts().isEmpty());
}

void TestUpgradeDialog::signedOffer_data() {
    QTest::addColumn<QString>("signer"); // "publisher", "other", "" (no signature file)
    QTest::addColumn<bool>("tampered");  // the version file changed after signing
    QTest::addColumn<bool>("launched");
    QTest::newRow("signed by the publisher") << "publisher" << false << true;
    QTest::newRow("re-signed by another key") << "other" << false << false;
    QTest::newRow("unsigned, a key set") << "" << false << false;
    QTest::newRow("tampered after signing") << "publisher" << true << false;
}

void TestUpgradeDialog::signedOffer() {
    QFETCH(QString, signer);
    QFETCH(bool, tampered);
    QFETCH(bool, launched);
    static const SigningKey publisher = SigningKey::generate();
    static const SigningKey other = SigningKey::generate();
    SettingManager::instance().setUpdatePublicKey(QString::fromLatin1(publisher.publicKey().toBase64()));
    const QByteArray bytes = payload(150, 'x');
    QVERIFY(m_server.putFile(QString(kServerDir) + "setup.bin", bytes));
    QJsonObject versionFile = offer({"setup.bin"}, bytes.size());
    versionFile["sha256"] = jsonArray({sha256Hex(bytes)});
    QByteArray body = QJsonDocument(versionFile).toJson();
    QByteArray signatureFile;
    if (!signer.isEmpty()) {
        signatureFile = (signer == "publisher" ? publisher : other).signatureFile(body);
    }
    if (tampered)
        body.replace("first change", "other change");
    QVERIFY(m_server.putVersionFile(body, signatureFile));
    openDialog();

    if (!launched) {
        QTRY_VERIFY_WITH_TIMEOUT(m_prompts->shown("签名无效"), kTimeoutMs);
        QVERIFY(changeList()->toPlainText().isEmpty());
        click("button_upgrade");
        QTRY_VERIFY_WITH_TIMEOUT(m_prompts->shown("暂无更新"), kTimeoutMs);
        QVERIFY(downloadDirs().isEmpty()); // nothing was downloaded
        QVERIFY(m_launcher.starts().isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(changeList()->toPlainText(), QString("1:first change"), kTimeoutMs);
    click("button_upgrade");
    QTRY_COMPARE_WITH_TIMEOUT(m_launcher.ends(), 1, kTimeoutMs);
    verifyDownloaded(startedInstaller(), "setup.bin", bytes);
    // A signed offer runs without the question an unsigned one needs.
    QVERIFY(m_prompts->messages.isEmpty());
}

void TestUpgradeDialog::unsignedInstallerAsksFirst_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("launched");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
}

void TestUpgradeDialog::unsignedInstallerAsksFirst() {
    QFETCH(int, answer);
    QFETCH(bool, launched);
    m_prompts->questionAnswer = QMessageBox::StandardButton(answer);
    const QByteArray bytes = payload(150, 'x');
    QVERIFY(m_server.putFile(QString(kServerDir) + "setup.bin", bytes));
    publish(offer({"setup.bin"}, bytes.size()));
    openDialog();
    QTRY_VERIFY_WITH_TIMEOUT(!changeList()->toPlainText().isEmpty(), kTimeoutMs);
    click("button_upgrade");
    QTRY_COMPARE_WITH_TIMEOUT(m_prompts->messages.size(), 1, kTimeoutMs);
    QCOMPARE(m_prompts->messages.last().title, QString("警告"));
    const QString question = m_prompts->messages.last().text;
    QVERIFY2(question.startsWith(kUnsignedQuestion + "\n"), qPrintable(question));
    QCOMPARE(m_launcher.ends(), launched ? 1 : 0);
    QCOMPARE(m_launcher.starts().size(), launched ? 1 : 0);
    verifyDownloaded(question.section('\n', -1), "setup.bin", bytes); // kept either way
}

void TestUpgradeDialog::launchHeldBack_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("reason");
    QTest::newRow("firmware upgrade") << "upgrade"
                                      << "固件升级正在进行";
    QTest::newRow("AHRS recording") << "ahrs"
                                    << "正在记录数据";
    QTest::newRow("assistant recording") << "assistant"
                                         << "正在记录数据";
    QTest::newRow("station testing units") << "station"
                                           << "产线测试正在进行";
    QTest::newRow("table write") << "table"
                                 << "参数表请求正在进行";
}

void TestUpgradeDialog::launchHeldBack() {
    QFETCH(QString, flag);
    QFETCH(QString, reason);
    const QByteArray bytes = payload(150, 'x');
    QVERIFY(m_server.putFile(QString(kServerDir) + "setup.bin", bytes));
    publish(offer({"setup.bin"}, bytes.size()));
    openDialog();
    QTRY_VERIFY_WITH_TIMEOUT(!changeList()->toPlainText().isEmpty(), kTimeoutMs);
    // The station answers for itself, as the page registry asks it.
    std::atomic<bool> stationTesting{false};
    m_dialog->setStationTesting([&stationTesting] { return stationTesting.load(); });
    const QMap<QString, std::atomic<bool>*> flags{
        {"ahrs", &SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main)},
        {"assistant", &SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Assistant)},
        {"station", &stationTesting}};
    // The firmware run is the hub's to follow and a table request is running while it is held;
    // the rest are flags.
    std::optional<FollowedUpgrade> upgrade;
    std::optional<ParameterService::RunningRequest> tableRequest;
    std::atomic<bool>* busy = flags.value(flag);
    if (busy)
        *busy = true;
    else if (flag == "table")
        tableRequest.emplace();
    else
        upgrade.emplace();
    click("button_upgrade");
    const QString text = reason + "，安装程序暂不启动。下载的文件已保存：";
    QTRY_COMPARE_WITH_TIMEOUT(m_prompts->messages.size(), 1, kTimeoutMs);
    if (busy)
        *busy = false;
    upgrade.reset();
    tableRequest.reset();
    m_dialog->setStationTesting({});
    QVERIFY2(m_prompts->messages.last().text.startsWith(text), qPrintable(m_prompts->messages.last().text));
    QVERIFY(m_launcher.starts().isEmpty());
    QCOMPARE(m_launcher.ends(), 0);
    // The download is kept where the message says, after the dialog has gone.
    m_dialog.reset();
    verifyDownloaded(m_prompts->messages.last().text.mid(text.size()), "setup.bin", bytes);
}

void TestUpgradeDialog::failedStartIsReported() {
    m_launcher.setStartSucceeds(false);
    const QByteArray bytes = payload(150, 'x');
    QVERIFY(m_server.putFile(QString(kServerDir) + "setup.bin", bytes));
    publish(offer({"setup.bin"}, bytes.size()));
    openDialog();
    QTRY_VERIFY_WITH_TIMEOUT(!changeList()->toPlainText().isEmpty(), kTimeoutMs);
    click("button_upgrade");
    QTRY_COMPARE_WITH_TIMEOUT(m_launcher.starts().size(), 1, kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->shown("安装程序未能启动：" + startedInstaller()), kTimeoutMs);
    QCOMPARE(m_launcher.ends(), 0);
}

QTEST_MAIN(TestUpgradeDialog)
#include "tst_upgradedialog.moc"
