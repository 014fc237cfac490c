// dazirarav-cli update check and update fetch as processes against a real FTP server on
// 127.0.0.1: what is offered, the exit codes, the downloads into a directory and the checks
// that leave it empty; keygen and sign as a publisher uses them, and the signatures a key
// demands.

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
    void signedOffer_data();
    void signedOffer();
    void keygenNeverOverwritesAPrivateKey();

private:
    // update sign as a publisher runs it: the signature file's bytes for body.
    QByteArray signWith(const QString& privateKey, const QByteArray& body);

    FtpServer m_server;
    QTemporaryDir m_keys;
    // The publisher's key and another one, made by update keygen.
    QString m_publicKey;
    QString m_otherPublicKey;
    const QByteArray m_first = QByteArray(150, 'x');
    const QByteArray m_second = QByteArray(3000, 'y');
};

void TestUpdateCli::initTestCase() {
    QVERIFY2(m_server.isRunning(), qPrintable(m_server.startError()));
    QVERIFY(m_server.putFile(QString(kServerDir) + "first.bin", m_first));
    QVERIFY(m_server.putFile(QString(kServerDir) + "second.bin", m_second));
    for (const QString name : {"publisher", "other"}) {
        const CliRun run =
            runCli({"update", "keygen", m_keys.filePath(name + ".pem"), m_keys.filePath(name + ".pub")});
        QCOMPARE(run.exitCode, 0);
        QFile publicFile(m_keys.filePath(name + ".pub"));
        QVERIFY(publicFile.open(QIODevice::ReadOnly));
        const QString key = QString::fromLatin1(publicFile.readAll()).trimmed();
        QCOMPARE(run.out.trimmed(), key);
        QCOMPARE(QFileInfo(m_keys.filePath(name + ".pem")).permissions() &
                     (QFile::ReadOther | QFile::ReadGroup),
                 QFileDevice::Permissions());
        (name == "publisher" ? m_publicKey : m_otherPublicKey) = key;
    }
}

QByteArray TestUpdateCli::signWith(const QString& privateKey, const QByteArray& body) {
    const QString path = m_keys.filePath("inner-version.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(body) != body.size())
        return QByteArray();
    file.close();
    if (runCli({"update", "sign", privateKey, path}).exitCode != 0)
        return QByteArray();
    QFile signature(path + ".sig");
    return signature.open(QIODevice::ReadOnly) ? signature.readAll() : QByteArray();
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

void TestUpdateCli::signedOffer_data() {
    QTest::addColumn<QString>("signer"); // "publisher", "other" or "" (no signature file)
    QTest::addColumn<bool>("tampered");  // the version file changed after signing
    QTest::addColumn<bool>("digests");   // the version file carries sha256 digests
    QTest::addColumn<bool>("withKey");   // --public-key names the publisher's key
    QTest::addColumn<int>("checkExit");
    QTest::addColumn<int>("fetchExit");
    QTest::addColumn<QString>("error");
    QTest::newRow("signed by the publisher") << "publisher" << false << true << true << 0 << 0 << "";
    QTest::newRow("re-signed by another key") << "other" << false << true << true << 1 << 1 << "签名无效";
    QTest::newRow("unsigned, a key set") << "" << false << true << true << 1 << 1 << "签名无效";
    QTest::newRow("tampered after signing") << "publisher" << true << true << true << 1 << 1 << "签名无效";
    QTest::newRow("signed without digests") << "publisher" << false << false << true << 0 << 1 << "校验失败";
    QTest::newRow("no key: unsigned said") << "" << false << false << false << 0 << 0 << "unsigned";
}

void TestUpdateCli::signedOffer() {
    QFETCH(QString, signer);
    QFETCH(bool, tampered);
    QFETCH(bool, digests);
    QFETCH(bool, withKey);
    QFETCH(int, checkExit);
    QFETCH(int, fetchExit);
    QFETCH(QString, error);
    const QStringList paths{QString(kServerDir) + "first.bin"};
    const QByteArray body = versionFile({1, 2, 0}, paths, m_first.size(),
                                        digests ? QStringList{sha256Hex(m_first)} : QStringList{});
    const QByteArray signature =
        signer.isEmpty() ? QByteArray() : signWith(m_keys.filePath(signer + ".pem"), body);
    QVERIFY(signer.isEmpty() || !signature.isEmpty());
    // Tampering: a bigger total_size, as a server that swapped the download would need.
    QVERIFY(m_server.putVersionFile(
        tampered ? QByteArray(body).replace("\"total_size\": 150", "\"total_size\": 151") : body, signature));

    QStringList keyArgs{"--server", m_server.address()};
    if (withKey)
        keyArgs << "--public-key" << m_publicKey;
    const CliRun check = runCli(QStringList{"update", "check"} + keyArgs);
    QCOMPARE(check.exitCode, checkExit);
    QTemporaryDir dir;
    const CliRun fetch = runCli(QStringList{"update", "fetch", dir.path()} + keyArgs);
    QCOMPARE(fetch.exitCode, fetchExit);
    QVERIFY2(error.isEmpty() ? fetch.err.isEmpty() : fetch.err.contains(error), qPrintable(fetch.err));
    const QStringList written = QDir(dir.path()).entryList(QDir::Files);
    QCOMPARE(written, fetchExit == 0 ? QStringList{"first.bin"} : QStringList{});
}

void TestUpdateCli::keygenNeverOverwritesAPrivateKey() {
    const QString privateKey = m_keys.filePath("publisher.pem");
    QFile before(privateKey);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray pem = before.readAll();
    const CliRun run = runCli({"update", "keygen", privateKey, m_keys.filePath("again.pub")});
    QCOMPARE(run.exitCode, 1);
    QFile after(privateKey);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), pem);
}

QTEST_GUILESS_MAIN(TestUpdateCli)
#include "tst_updatecli.moc"
