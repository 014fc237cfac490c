// dazirarav-cli update check and update fetch as processes against a real FTP server and a real
// HTTPS server on 127.0.0.1: what is offered, the exit codes, the downloads into a directory and
// the checks that leave it as it was; keygen and sign as a publisher uses them, the signatures a
// key demands and the refusal of unsigned offers without one; expired and foreign offers, the
// highest version among servers, downloads bounded by their signed size and by a stall, and the
// certificates an HTTPS server must show.

#include "support/clirun.h"
#include "support/ftpserver.h"
#include "support/httpsserver.h"
#include "support/testenvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr char kServerDir[] = "/Filter/updata_software/IMU/";

// versionFile builds the JSON body of a version file. update_content always holds {"a", "", "b"},
// and check prints it as "1:a\n2:b\n", so the empty entry is skipped and numbering counts only the
// printed lines. total_size is a double because QJsonObject stores every number as one.
QByteArray versionFile(const QJsonArray& version, const QStringList& paths, double totalSize,
                       const QStringList& digests = {}, const QJsonObject& more = {}) {
    QJsonObject object{{"version", version},
                       {"new_file_path", QJsonArray::fromStringList(paths)},
                       {"total_size", totalSize},
                       {"update_content", QJsonArray::fromStringList({"a", "", "b"})}};
    // Rows that need an offer without digests pass an empty list, so the sha256 member is left out
    // entirely rather than written as an empty array.
    if (!digests.isEmpty())
        object["sha256"] = QJsonArray::fromStringList(digests);
    // Members from more are written last, so a key such as file_size, exe_name or expires is
    // added, and a key the body already has is replaced.
    for (auto member = more.begin(); member != more.end(); ++member)
        object[member.key()] = member.value();
    // toJson() writes the indented form, where members appear as "key": value with a space after
    // the colon; signedOffer's tampering searches for that exact text.
    return QJsonDocument(object).toJson();
}

// Hidden entries are listed too, so a partial or temporary file left behind by a failed fetch
// would make the comparisons against an exact list fail.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The stderr text expected when no public key is given and --allow-unsigned is not set.
constexpr char kNoKeyText[] = "未配置更新签名公钥，不安装未签名的更新";

// Lowercase hex digest, the form written into the version file's sha256 list and compared by the
// fetch.
QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

// QtTest runs the private slots in declaration order. initTestCase must come first because it
// starts both servers and makes the keys that every signed test uses. Each test replaces the
// shared servers' version file before running the CLI, so rows do not depend on one another.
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
    void refusedOffer_data();
    void refusedOffer();
    void highestValidVersionWins_data();
    void highestValidVersionWins();
    void boundedDownload_data();
    void boundedDownload();
    void httpsCertificate_data();
    void httpsCertificate();
    void keygenNeverOverwritesAPrivateKey();

private:
    // update sign as a publisher runs it: the signature file's bytes for body.
    QByteArray signWith(const QString& privateKey, const QByteArray& body);
    // A version file signed by the publisher on both servers.
    void publishSigned(const QByteArray& body);
    // The publisher's key and the test authority's CA file, with no --allow-unsigned, so the offer
    // must carry a valid signature. Callers may add another --server before these arguments to
    // query two servers at once.
    QStringList signedArgs(const QString& server) const {
        return {"--server", server, "--public-key", m_publicKey, "--ca-file", m_certificates.caCertificate()};
    }

    // FTP server holding first.bin, second.bin and whichever version file the current test
    // published.
    FtpServer m_server;
    // Test certificate authority. It issues the HTTPS servers' certificates, and its CA file is
    // what --ca-file names.
    TestCertificates m_certificates;
    // Built in initTestCase because its certificate comes from m_certificates, which must be
    // checked as valid first.
    std::unique_ptr<HttpsServer> m_https;
    // Holds both key pairs and the scratch file that signWith signs.
    QTemporaryDir m_keys;
    // The publisher's key and another one, made by update keygen.
    QString m_publicKey;
    QString m_otherPublicKey;
    // The 150 bytes of m_first match the 150 used in check and in the tampering text. 150 + 3000
    // gives the 3150 total that fetchRefused's two-file row uses.
    const QByteArray m_first = QByteArray(150, 'x');
    const QByteArray m_second = QByteArray(3000, 'y');
};

void TestUpdateCli::initTestCase() {
    // A transfer that stalls ends after 1.5 s instead of 30 s.
    TestEnvironment::shortenPacing();
    QVERIFY2(m_server.isRunning(), qPrintable(m_server.startError()));
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.error()));
    m_https = std::make_unique<HttpsServer>(m_certificates.issue("loopback", "IP:127.0.0.1"));
    QVERIFY2(m_https->isRunning(), qPrintable(m_https->startError()));
    // Only first.bin is on the HTTPS server, so every test that fetches over HTTPS offers
    // first.bin alone.
    QVERIFY(m_https->putFile(QString(kServerDir) + "first.bin", m_first));
    QVERIFY(m_server.putFile(QString(kServerDir) + "first.bin", m_first));
    QVERIFY(m_server.putFile(QString(kServerDir) + "second.bin", m_second));
    // Each key pair comes from the CLI itself. stdout must equal the trimmed .pub contents, and
    // the private key must have neither the group-read nor the other-read bit set; an empty
    // Permissions() means both bits are clear.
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

// signWith writes body to one fixed scratch path, runs update sign on it, and reads back path +
// ".sig". It returns an empty array on any failure, and callers check for that.
QByteArray TestUpdateCli::signWith(const QString& privateKey, const QByteArray& body) {
    const QString path = m_keys.filePath("inner-version.json");
    QFile file(path);
    // Truncate keeps a longer earlier body from leaving trailing bytes that would change what gets
    // signed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(body) != body.size())
        return QByteArray();
    // The file is closed so its bytes are flushed before the child process reads them.
    file.close();
    if (runCli({"update", "sign", privateKey, path}).exitCode != 0)
        return QByteArray();
    QFile signature(path + ".sig");
    return signature.open(QIODevice::ReadOnly) ? signature.readAll() : QByteArray();
}

// The same body and signature go to both servers, so either one can be the --server of the fetch.
void TestUpdateCli::publishSigned(const QByteArray& body) {
    const QByteArray signature = signWith(m_keys.filePath("publisher.pem"), body);
    QVERIFY(!signature.isEmpty());
    QVERIFY(m_server.putVersionFile(body, signature));
    QVERIFY(m_https->putVersionFile(body, signature));
}

// In row "same", version 1.1.0 gives exit 1 and "no newer version than 1.1.0", so only a higher
// version counts as an offer. In the dead-server rows, {2} prints as "2", because the version
// array is joined with dots as given.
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
    // With no live server, nothing is offered: exit 1 and an empty stdout.
    QTest::newRow("only a dead server") << QJsonArray{2} << true << false << 1 << "";
}

void TestUpdateCli::check() {
    QFETCH(QJsonArray, version);
    QFETCH(bool, deadServerFirst);
    QFETCH(bool, liveServer);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    // Each row overwrites the FTP version file with an unsigned offer. That is why the arguments
    // carry --allow-unsigned and no key.
    QVERIFY(m_server.putVersionFile(versionFile(version, {QString(kServerDir) + "first.bin"}, 150)));
    QStringList args{"update", "check", "--allow-unsigned"};
    // The dead address comes first, so the CLI must report it and go on to the next server rather
    // than stop.
    if (deadServerFirst)
        args << "--server" << m_server.deadAddress();
    if (liveServer)
        args << "--server" << m_server.address();
    const CliRun run = runCli(args);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    if (deadServerFirst)
        QVERIFY(run.err.contains(m_server.deadAddress() + "：无应答"));
    QVERIFY(!run.err.contains("4817305926"));
}

void TestUpdateCli::fetch() {
    const QStringList paths{QString(kServerDir) + "first.bin", QString(kServerDir) + "second.bin"};
    // Two files with their digests; total_size is 150 + 3000 = 3150.
    QVERIFY(m_server.putVersionFile(versionFile({1, 2, 0}, paths, m_first.size() + m_second.size(),
                                                {sha256Hex(m_first), sha256Hex(m_second)})));
    QTemporaryDir dir;
    // A file of the same name is replaced; the download's own folder goes again.
    QFile old(dir.path() + "/first.bin");
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    const CliRun run =
        runCli({"update", "fetch", dir.path(), "--server", m_server.address(), "--allow-unsigned"});
    QCOMPARE(run.exitCode, 0);
    // stdout is the offer followed by each downloaded file's full path, in the order of
    // new_file_path.
    QCOMPARE(run.out,
             QString("offered version: 1.2.0\n1:a\n2:b\n%1/first.bin\n%1/second.bin\n").arg(dir.path()));
    QFile first(dir.path() + "/first.bin"), second(dir.path() + "/second.bin");
    QVERIFY(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), m_first);
    QCOMPARE(second.readAll(), m_second);
    // Exactly the two files remain, so no working folder or partial file is left after a
    // successful fetch.
    QCOMPARE(entries(dir.path()), (QStringList{"first.bin", "second.bin"}));
}

void TestUpdateCli::fetchRefused_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("totalSize");
    QTest::addColumn<QStringList>("digests");
    QTest::addColumn<QString>("error");
    const QString first = QString(kServerDir) + "first.bin";
    // "../evil" is refused by its name. The 300 never matters, because the refusal comes before
    // any size check.
    QTest::newRow("climbing name") << QStringList{first, "../evil"} << 300 << QStringList{}
                                   << "拒绝的下载文件名：../evil";
    QTest::newRow("wrong digest") << QStringList{first} << 150 << QStringList{sha256Hex("other")}
                                  << "first.bin: 校验失败";
    // The server has 150 bytes, but the offer promises 151, so the download falls one byte short.
    QTest::newRow("short of total_size") << QStringList{first} << 151 << QStringList{} << "下载不完整";
    QTest::newRow("missing file") << QStringList{QString(kServerDir) + "absent.bin"} << 1 << QStringList{}
                                  << "absent.bin：下载失败";
    // 150 + 3000 = 3150 and the first digest is right, so the refusal comes only after first.bin
    // has passed. The directory must still hold the old first.bin, which shows that no file is put
    // in place until every file passes.
    QTest::newRow("second file wrong")
        << QStringList{first, QString(kServerDir) + "second.bin"} << 3150
        << QStringList{sha256Hex(m_first), sha256Hex("other")} << "second.bin: 校验失败";
}

void TestUpdateCli::fetchRefused() {
    QFETCH(QStringList, paths);
    QFETCH(int, totalSize);
    QFETCH(QStringList, digests);
    QFETCH(QString, error);
    QVERIFY(m_server.putVersionFile(versionFile({1, 2, 0}, paths, totalSize, digests)));
    QTemporaryDir dir;
    // DIR is left exactly as it was: an older file of an offered name is kept as it is.
    QFile old(dir.path() + "/first.bin");
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    const CliRun run =
        runCli({"update", "fetch", dir.path(), "--server", m_server.address(), "--allow-unsigned"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    // Only the pre-existing file remains, still holding "old".
    QCOMPARE(entries(dir.path()), QStringList{"first.bin"});
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    // absolutePath() of the temporary directory's path is its parent, where "../evil" would have
    // landed.
    QVERIFY(!QFileInfo::exists(QFileInfo(dir.path()).absolutePath() + "/evil"));
}

void TestUpdateCli::signedOffer_data() {
    QTest::addColumn<QString>("signer"); // "publisher", "other" or "" (no signature file)
    QTest::addColumn<bool>("tampered");  // the version file changed after signing
    QTest::addColumn<bool>("digests");   // the version file carries sha256 digests
    QTest::addColumn<bool>("withKey");   // --public-key names the publisher's key
    QTest::addColumn<bool>("allowUnsigned");
    QTest::addColumn<int>("checkExit");
    QTest::addColumn<int>("fetchExit");
    QTest::addColumn<QString>("error");
    QTest::newRow("signed by the publisher") << "publisher" << false << true << true << false << 0 << 0 << "";
    // A valid signature from the wrong key is refused just like a missing or altered one.
    QTest::newRow("re-signed by another key")
        << "other" << false << true << true << false << 1 << 1 << "签名无效";
    QTest::newRow("unsigned, a key set") << "" << false << true << true << false << 1 << 1 << "签名无效";
    // Once a key is given, --allow-unsigned does not admit an unsigned offer.
    QTest::newRow("unsigned, a key set, unsigned allowed")
        << "" << false << true << true << true << 1 << 1 << "签名无效";
    QTest::newRow("tampered after signing")
        << "publisher" << true << true << true << false << 1 << 1 << "签名无效";
    // check passes because it downloads nothing. fetch fails because a signed offer without
    // per-file digests cannot be verified.
    QTest::newRow("signed without digests")
        << "publisher" << false << false << true << false << 0 << 1 << "校验失败";
    QTest::newRow("no key: refused") << "" << false << false << false << false << 1 << 1 << kNoKeyText;
    QTest::newRow("no key, signed: refused")
        << "publisher" << false << true << false << false << 1 << 1 << kNoKeyText;
    // Without a key, --allow-unsigned makes fetch succeed, but it writes a warning to stderr.
    QTest::newRow("no key, --allow-unsigned: fetched with a warning")
        << "" << false << false << false << true << 0 << 0 << "警告：该更新未签名";
}

void TestUpdateCli::signedOffer() {
    QFETCH(QString, signer);
    QFETCH(bool, tampered);
    QFETCH(bool, digests);
    QFETCH(bool, withKey);
    QFETCH(bool, allowUnsigned);
    QFETCH(int, checkExit);
    QFETCH(int, fetchExit);
    QFETCH(QString, error);
    const QStringList paths{QString(kServerDir) + "first.bin"};
    const QByteArray body = versionFile({1, 2, 0}, paths, m_first.size(),
                                        digests ? QStringList{sha256Hex(m_first)} : QStringList{});
    // Unsigned rows publish an empty signature.
    const QByteArray signature =
        signer.isEmpty() ? QByteArray() : signWith(m_keys.filePath(signer + ".pem"), body);
    QVERIFY(signer.isEmpty() || !signature.isEmpty());
    // Tampering: a bigger total_size, as a server that swapped the download would need.
    QVERIFY(m_server.putVersionFile(
        tampered ? QByteArray(body).replace("\"total_size\": 150", "\"total_size\": 151") : body, signature));

    QStringList keyArgs{"--server", m_server.address()};
    if (withKey)
        keyArgs << "--public-key" << m_publicKey;
    if (allowUnsigned)
        keyArgs << "--allow-unsigned";
    const CliRun check = runCli(QStringList{"update", "check"} + keyArgs);
    QCOMPARE(check.exitCode, checkExit);
    QTemporaryDir dir;
    const CliRun fetch = runCli(QStringList{"update", "fetch", dir.path()} + keyArgs);
    QCOMPARE(fetch.exitCode, fetchExit);
    // An empty expected error requires stderr to be entirely empty, so a valid signed fetch prints
    // no warning.
    QVERIFY2(error.isEmpty() ? fetch.err.isEmpty() : fetch.err.contains(error), qPrintable(fetch.err));
    // A failed fetch leaves the fresh directory empty.
    QCOMPARE(entries(dir.path()), fetchExit == 0 ? QStringList{"first.bin"} : QStringList{});
}

void TestUpdateCli::refusedOffer_data() {
    QTest::addColumn<QJsonObject>("members");
    QTest::addColumn<QString>("error");
    // Each set of members is signed together with the offer, so any refusal comes from the content
    // checks and not from the signature.
    QTest::newRow("expired") << QJsonObject{{"expires", "2020-01-01T00:00:00Z"}} << "更新已过期";
    QTest::newRow("other product") << QJsonObject{{"product", "OtherTool"}} << "更新不属于本产品";
    QTest::newRow("other channel") << QJsonObject{{"channel", "nightly"}} << "更新不属于本频道";
    // One file of 150 bytes, but file_size claims 149, so the sizes do not add up to total_size.
    QTest::newRow("file_size not adding up")
        << QJsonObject{{"file_size", QJsonArray{149}}} << "版本文件的 file_size 无效";
    // Only these expires, product and channel values pass. A far-future expiry keeps the row
    // valid.
    QTest::newRow("valid until 2999, this product and channel")
        << QJsonObject{{"expires", "2999-01-01T00:00:00Z"}, {"product", "DAZIrarav"}, {"channel", "stable"}}
        << "";
}

void TestUpdateCli::refusedOffer() {
    QFETCH(QJsonObject, members);
    QFETCH(QString, error);
    publishSigned(versionFile({1, 2, 0}, {QString(kServerDir) + "first.bin"}, m_first.size(),
                              {sha256Hex(m_first)}, members));
    QTemporaryDir dir;
    const CliRun fetch = runCli(QStringList{"update", "fetch", dir.path()} + signedArgs(m_server.address()));
    QCOMPARE(fetch.exitCode, error.isEmpty() ? 0 : 1);
    // Each refusal on stderr is prefixed with the server's address and ": ".
    QVERIFY2(error.isEmpty() ? fetch.err.isEmpty() : fetch.err.contains(m_server.address() + ": " + error),
             qPrintable(fetch.err));
    QCOMPARE(entries(dir.path()), error.isEmpty() ? QStringList{"first.bin"} : QStringList{});
}

void TestUpdateCli::highestValidVersionWins_data() {
    QTest::addColumn<QJsonArray>("ftpVersion");
    QTest::addColumn<QJsonObject>("ftpMembers");
    QTest::addColumn<QJsonArray>("httpsVersion");
    QTest::addColumn<QString>("offered");
    QTest::newRow("the HTTPS server's higher version")
        << QJsonArray{1, 2} << QJsonObject{} << QJsonArray{1, 3} << "1.3";
    QTest::newRow("the FTP server's higher version")
        << QJsonArray{2} << QJsonObject{} << QJsonArray{1, 3} << "2";
    // The expired offer is skipped even though its version is higher, so the valid 1.3 from the
    // other server wins.
    QTest::newRow("the FTP server's higher but expired version loses")
        << QJsonArray{2} << QJsonObject{{"expires", "2020-01-01T00:00:00Z"}} << QJsonArray{1, 3} << "1.3";
}

void TestUpdateCli::highestValidVersionWins() {
    QFETCH(QJsonArray, ftpVersion);
    QFETCH(QJsonObject, ftpMembers);
    QFETCH(QJsonArray, httpsVersion);
    QFETCH(QString, offered);
    const QStringList paths{QString(kServerDir) + "first.bin"};
    const QByteArray ftpBody =
        versionFile(ftpVersion, paths, m_first.size(), {sha256Hex(m_first)}, ftpMembers);
    const QByteArray httpsBody = versionFile(httpsVersion, paths, m_first.size(), {sha256Hex(m_first)});
    // Each body gets its own signature, because signWith signs exactly the bytes passed to it.
    QVERIFY(m_server.putVersionFile(ftpBody, signWith(m_keys.filePath("publisher.pem"), ftpBody)));
    QVERIFY(m_https->putVersionFile(httpsBody, signWith(m_keys.filePath("publisher.pem"), httpsBody)));
    // The HTTPS server is listed first and FTP second, so the second row shows that a later
    // server's higher version beats the first server's offer.
    const CliRun check = runCli(QStringList{"update", "check", "--server", m_https->address()} +
                                signedArgs(m_server.address()));
    QCOMPARE(check.exitCode, 0);
    QCOMPARE(check.out, "offered version: " + offered + "\n1:a\n2:b\n");
}

void TestUpdateCli::boundedDownload_data() {
    QTest::addColumn<bool>("https");
    QTest::addColumn<QString>("fault");
    // 300 MB where 1 KB was signed: the transfer ends within its first megabytes.
    QTest::newRow("300 MB for 1 KB, FTP") << false << "big.bin: 下载超出签名的大小";
    QTest::newRow("300 MB for 1 KB, HTTPS") << true << "big.bin: 下载超出签名的大小";
    // Half of the file, then silence.
    QTest::newRow("stalled, HTTPS") << true << "stalled.bin: 下载停滞，已中止";
}

void TestUpdateCli::boundedDownload() {
    QFETCH(bool, https);
    QFETCH(QString, fault);
    // section(':', 0, 0) takes the text before the first colon, e.g. "big.bin" from "big.bin:
    // 下载超出签名的大小".
    const QString name = fault.section(':', 0, 0);
    const QString path = QString(kServerDir) + name;
    // big.bin serves 300 × 1024 × 1024 = 314572800 bytes against 1024 signed; stalled.bin serves
    // exactly the signed 1024.
    const qint64 served = name == "big.bin" ? qint64(300) * 1024 * 1024 : 1024;
    QVERIFY(m_server.putLargeFile(path, served));
    QVERIFY(m_https->putLargeFile(path, served));
    if (name == "stalled.bin")
        QVERIFY(m_https->stallAfter(path, 512));
    // The digest and file_size describe 1024 zero bytes. The fetch fails on size or stall before
    // any digest comparison could decide the outcome.
    const QByteArray signedBytes(1024, '\0');
    publishSigned(versionFile({1, 2, 0}, {path}, signedBytes.size(), {sha256Hex(signedBytes)},
                              {{"file_size", QJsonArray{signedBytes.size()}}, {"exe_name", name}}));
    QTemporaryDir dir;
    const CliRun fetch = runCli(QStringList{"update", "fetch", dir.path()} +
                                signedArgs(https ? m_https->address() : m_server.address()));
    QCOMPARE(fetch.exitCode, 1);
    QVERIFY2(fetch.err.contains(fault), qPrintable(fetch.err));
    QVERIFY(entries(dir.path()).isEmpty());
    if (https && name == "big.bin") {
        const qint64 sent = m_https->bytesSent(path);
        qInfo() << "the server sent" << sent << "bytes of" << served;
        // Fewer than 64 MiB sent out of 300 MiB shows the client closed the transfer soon after
        // passing the signed size, instead of reading to the end.
        QVERIFY(sent >= 0 && sent < 64 * 1024 * 1024);
    }
}

void TestUpdateCli::httpsCertificate_data() {
    QTest::addColumn<QString>("certificate"); // "issued", "self-signed", "other host"
    QTest::addColumn<bool>("caFile");         // --ca-file names the test authority
    QTest::addColumn<bool>("fetched");
    QTest::newRow("issued by the CA file's authority") << "issued" << true << true;
    // Without --ca-file, only the system's authorities are trusted, and the test authority is not
    // among them.
    QTest::newRow("issued, the system's authorities only") << "issued" << false << false;
    QTest::newRow("self-signed") << "self-signed" << true << false;
    QTest::newRow("issued for another host") << "other host" << true << false;
}

void TestUpdateCli::httpsCertificate() {
    QFETCH(QString, certificate);
    QFETCH(bool, caFile);
    QFETCH(bool, fetched);
    std::unique_ptr<HttpsServer> ownServer;
    HttpsServer* server = m_https.get();
    // Rows that need another certificate start their own server, so the shared one keeps its
    // loopback certificate. The server is destroyed when the row ends.
    if (certificate != "issued") {
        ownServer = std::make_unique<HttpsServer>(
            certificate == "self-signed" ? m_certificates.selfSigned("stranger")
                                         : m_certificates.issue("elsewhere", "DNS:update.example.com"));
        server = ownServer.get();
        QVERIFY2(server->isRunning(), qPrintable(server->startError()));
        QVERIFY(server->putFile(QString(kServerDir) + "first.bin", m_first));
    }
    const QByteArray body =
        versionFile({1, 2, 0}, {QString(kServerDir) + "first.bin"}, m_first.size(), {sha256Hex(m_first)});
    // The signature is valid in every row, so each failure comes from the TLS check alone.
    QVERIFY(server->putVersionFile(body, signWith(m_keys.filePath("publisher.pem"), body)));
    QTemporaryDir dir;
    QStringList args{"update",          "fetch",        dir.path(), "--server",
                     server->address(), "--public-key", m_publicKey};
    if (caFile)
        args << "--ca-file" << m_certificates.caCertificate();
    const CliRun fetch = runCli(args);
    QCOMPARE(fetch.exitCode, fetched ? 0 : 1);
    if (fetched) {
        QFile file(dir.path() + "/first.bin");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), m_first);
        return;
    }
    // A rejected certificate is reported like a server that does not answer.
    QVERIFY2(fetch.err.contains(server->address() + "：无应答"), qPrintable(fetch.err));
    QVERIFY(entries(dir.path()).isEmpty());
}

// Runs last in declaration order. It must leave publisher.pem byte for byte as initTestCase wrote
// it, even though keygen is pointed at that path again.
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
