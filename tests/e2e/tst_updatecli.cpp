// dazirarav-cli update check and update fetch as processes against a real FTP server on
// 127.0.0.1: what is offered, the exit codes, the downloads into a directory and the checks
// that leave it empty.

#include "support/clirun.h"
#include "support/ftpserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr char kServerDir[] = "/Filter/updata_software/IMU/";

QByteArray versionFile(const QJsonArray& version, const QStringList& paths, int totalSize,
                       const QStringList& digests = {}) {
    QJsonObject object{{"version", version},
                       {"new_file_path", QJsonArray::fromStringList(paths)},
                       {"total_size", totalSize},
                       {"update_content", QJsonArray::fromStringList({"a", "", "b"})}};
    if (!digests.isEmpty())
        object["sha256"] = QJsonArray::fromStringList(digests);
    return QJsonDocument(object).toJson();
}

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

class TestUpdateCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void check_data();
    void check();
    void fetch();
    void fetchRefused_data();
    void fetchRefused();

private:
    FtpServer m_server;
    const QByteArray m_first = QByteArray(150, 'x');
    const QByteArray m_second = QByteArray(3000, 'y');
};

void TestUpdateCli::initTestCase() {
    QVERIFY2(m_server.isRunning(), qPrintable(m_server.startError()));
    QVERIFY(m_server.putFile(QString(kServerDir) + "first.bin", m_first));
    QVERIFY(m_server.putFile(QString(kServerDir) + "second.bin", m_second));
}

void TestUpdateCli::check_data() {
    QTest::addColumn<QJsonArray>("version");
    QTest::addColumn<bool>("deadServerFirst");
    QTest::addColumn<bool>("liveServer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::newRow("newer") << QJsonArray{1, 2, 0} << false << true << 0
                           << "offered version: 1.2.0\n1:a\n2:b\n";
    QTest::newRow("same") << QJsonArray{1, 1, 0} << false << true << 1
                          << "offered version: 1.1.0\nno newer version than 1.1.0\n";
    QTest::newRow("dead server, then a live one")
        << QJsonArray{2} << true << true << 0 << "offered version: 2\n1:a\n2:b\n";
    QTest::newRow("only a dead server") << QJsonArray{2} << true << false << 1 << "";
}

void TestUpdateCli::check() {
    QFETCH(QJsonArray, version);
    QFETCH(bool, deadServerFirst);
    QFETCH(bool, liveServer);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QVERIFY(m_server.putVersionFile(versionFile(version, {QString(kServerDir) + "first.bin"}, 150)));
    QStringList args{"update", "check"};
    if (deadServerFirst)
        args << "--server" << m_server.deadAddress();
    if (liveServer)
        args << "--server" << m_server.address();
    const CliRun run = runCli(args);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    if (deadServerFirst)
        QVERIFY(run.err.contains(m_server.deadAddress() + ": no answer"));
    QVERIFY(!run.err.contains("4817305926"));
}

void TestUpdateCli::fetch() {
    const QStringList paths{QString(kServerDir) + "first.bin", QString(kServerDir) + "second.bin"};
    QVERIFY(m_server.putVersionFile(versionFile({1, 2, 0}, paths, m_first.size() + m_second.size(),
                                                {sha256Hex(m_first), sha256Hex(m_second)})));
    QTemporaryDir dir;
    const CliRun run = runCli({"update", "fetch", dir.path(), "--server", m_server.address()});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out,
             QString("offered version: 1.2.0\n1:a\n2:b\n%1/first.bin\n%1/second.bin\n").arg(dir.path()));
    QFile first(dir.path() + "/first.bin"), second(dir.path() + "/second.bin");
    QVERIFY(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), m_first);
    QCOMPARE(second.readAll(), m_second);
}

void TestUpdateCli::fetchRefused_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("totalSize");
    QTest::addColumn<QStringList>("digests");
    QTest::addColumn<QString>("error");
    const QString first = QString(kServerDir) + "first.bin";
    QTest::newRow("climbing name") << QStringList{first, "../evil"} << 300 << QStringList{}
                                   << "refused download name: ../evil";
    QTest::newRow("wrong digest") << QStringList{first} << 150 << QStringList{sha256Hex("other")}
                                  << "first.bin: 校验失败";
    QTest::newRow("short of total_size") << QStringList{first} << 151 << QStringList{} << "下载不完整";
    QTest::newRow("missing file") << QStringList{QString(kServerDir) + "absent.bin"} << 1 << QStringList{}
                                  << "absent.bin: download failed";
}

void TestUpdateCli::fetchRefused() {
    QFETCH(QStringList, paths);
    QFETCH(int, totalSize);
    QFETCH(QStringList, digests);
    QFETCH(QString, error);
    QVERIFY(m_server.putVersionFile(versionFile({1, 2, 0}, paths, totalSize, digests)));
    QTemporaryDir dir;
    const CliRun run = runCli({"update", "fetch", dir.path(), "--server", m_server.address()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(!QFileInfo::exists(QFileInfo(dir.path()).absolutePath() + "/evil"));
}

QTEST_GUILESS_MAIN(TestUpdateCli)
#include "tst_updatecli.moc"
