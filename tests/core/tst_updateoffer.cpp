// The version file read into an offer, the version comparison, the change lines, the names a
// download may be written under, the digests and the server entries of the settings.

#include "core/updateoffer.h"
#include "core/updateserver.h"
#include "core/updatesignature.h"
#include "support/signingkey.h"

#include <QCryptographicHash>
#include <QtTest>

class TestUpdateOffer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newerVersion_data();
    void newerVersion();
    void versionFile();
    void downloadName_data();
    void downloadName();
    void digests();
    void signature_data();
    void signature();
    void serverEntry_data();
    void serverEntry();
};

void TestUpdateOffer::newerVersion_data() {
    QTest::addColumn<QList<int>>("offered");
    QTest::addColumn<bool>("newer");
    QTest::newRow("1.1.0 same") << QList<int>{1, 1, 0} << false;
    QTest::newRow("1.0.9 older") << QList<int>{1, 0, 9} << false;
    QTest::newRow("1.1.0.1") << QList<int>{1, 1, 0, 1} << true;
    QTest::newRow("1.2") << QList<int>{1, 2} << true;
    QTest::newRow("2") << QList<int>{2} << true;
    QTest::newRow("empty is 0.0.0") << QList<int>{} << false;
    QTest::newRow("1.1.0.0 same") << QList<int>{1, 1, 0, 0} << false;
}

void TestUpdateOffer::newerVersion() {
    QFETCH(QList<int>, offered);
    QFETCH(bool, newer);
    QCOMPARE(UpdateOffer::isNewer(offered, versionNumbers("1.1.0")), newer);
}

void TestUpdateOffer::versionFile() {
    const QByteArray json = R"({"version": [1, 2, null, 3], "update_time": "2024-05-01", "exe_name": "a.exe",
        "new_file_path": ["/x/a.bin", "", "/x/b.bin"], "total_size": 300,
        "update_content": ["a", "", "b"], "is_update_vbs": "1", "update_vbs_content": "text"})";
    const UpdateOffer offer = UpdateOffer::fromJson(json);
    QCOMPARE(offer.version, (QList<int>{1, 2, 3}));
    QCOMPARE(offer.updateTime, QString("2024-05-01"));
    QCOMPARE(offer.exeName, QString("a.exe"));
    QCOMPARE(offer.files, (QStringList{"/x/a.bin", "/x/b.bin"}));
    QCOMPARE(offer.totalSize, 300);
    QCOMPARE(offer.numberedChanges(), (QStringList{"1:a", "2:b"}));
    QVERIFY(offer.sha256.isEmpty());
    QVERIFY(!offer.authenticated);

    const UpdateOffer unreadable = UpdateOffer::fromJson("not json");
    QVERIFY(unreadable.version.isEmpty());
    QVERIFY(!unreadable.isNewerThan("1.1.0"));
}

void TestUpdateOffer::downloadName_data() {
    QTest::addColumn<QString>("serverPath");
    QTest::addColumn<QString>("name");
    QTest::newRow("absolute") << "/Filter/updata_software/IMU/setup.exe"
                              << "setup.exe";
    QTest::newRow("bare") << "setup.exe"
                          << "setup.exe";
    QTest::newRow("climbing") << "../evil"
                              << "";
    QTest::newRow("climbing inside") << "/a/../../evil"
                                     << "";
    QTest::newRow("dot dot") << "/a/.."
                             << "";
    QTest::newRow("dot") << "/a/."
                         << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("directory") << "/a/"
                               << "";
    QTest::newRow("backslash") << "/a/..\\evil"
                               << "";
    QTest::newRow("drive") << "/a/C:evil"
                           << "";
}

void TestUpdateOffer::downloadName() {
    QFETCH(QString, serverPath);
    QFETCH(QString, name);
    QCOMPARE(downloadFileName(serverPath), name);
}

void TestUpdateOffer::digests() {
    const QByteArray a("first"), b("second");
    const auto hex = [](const QByteArray& bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    };
    UpdateOffer offer;
    offer.files = QStringList{"/a", "/b"};
    QVERIFY(offer.digestMatches(0, "anything")); // no digests: nothing to check against

    offer.sha256 = QStringList{hex(a), hex(b)};
    QVERIFY(offer.digestMatches(0, a));
    QVERIFY(offer.digestMatches(1, b));
    QVERIFY(!offer.digestMatches(0, b));
    QVERIFY(!offer.digestMatches(2, b));

    offer.sha256 = QStringList{hex(a)}; // fewer digests than files vouch for none
    QVERIFY(!offer.digestMatches(0, a));

    // A signed offer vouches for its files through its digests: without them nothing passes.
    offer.authenticated = true;
    offer.sha256.clear();
    QVERIFY(!offer.digestMatches(0, "anything"));
    offer.sha256 = QStringList{hex(a), hex(b)};
    QVERIFY(offer.digestMatches(1, b));
}

namespace {

const SigningKey& publisher() {
    static const SigningKey key = SigningKey::generate();
    return key;
}

} // namespace

void TestUpdateOffer::signature_data() {
    QTest::addColumn<QByteArray>("signatureFile");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("valid");
    const SigningKey other = SigningKey::generate();
    const QByteArray body = R"({"version": [1, 2, 0]})";
    const QByteArray signedFile = publisher().signatureFile(body);
    QTest::newRow("signed by the publisher") << signedFile << body << true;
    QTest::newRow("signed with CR LF") << QByteArray(signedFile).replace("\n", "\r\n") << body << true;
    QTest::newRow("re-signed by another key") << other.signatureFile(body) << body << false;
    QTest::newRow("tampered body") << signedFile << QByteArray(R"({"version": [9, 2, 0]})") << false;
    QTest::newRow("one more byte") << signedFile << body + "\n" << false;
    QTest::newRow("no signature") << QByteArray() << body << false;
    QTest::newRow("not base64") << QByteArray("!!!!") << body << false;
    QTest::newRow("short signature") << signedFile.left(40) + "\n" << body << false;
    QTest::newRow("the public key's bytes") << publisher().publicKey().toBase64() << body << false;
}

void TestUpdateOffer::signature() {
    QFETCH(QByteArray, signatureFile);
    QFETCH(QByteArray, body);
    QFETCH(bool, valid);
    QCOMPARE(UpdateOffer::signatureValid(body, signatureFile, publisher().publicKey()), valid);
    // The key as the setting holds it.
    QCOMPARE(UpdateSignature::publicKeyFromBase64(QString::fromLatin1(publisher().publicKey().toBase64())),
             publisher().publicKey());
}

void TestUpdateOffer::serverEntry_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");
    QTest::newRow("host") << "Update.Example.com" << true << "update.example.com:2122";
    QTest::newRow("host:port") << "10.0.0.5:21" << true << "10.0.0.5:21";
    QTest::newRow("spaces") << " 10.0.0.5 " << true << "10.0.0.5:2122";
    QTest::newRow("ipv6") << "[::1]:2200" << true << "[::1]:2200";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("account") << "me:pw@host" << false << "";
    QTest::newRow("path") << "host/dir" << false << "";
    QTest::newRow("bad port") << "host:x" << false << "";
}

void TestUpdateOffer::serverEntry() {
    QFETCH(QString, entry);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    const UpdateServer server = UpdateServer::parse(entry);
    QCOMPARE(server.isValid(), valid);
    if (!valid)
        return;
    QCOMPARE(server.text(), text);
    const QUrl address = server.versionFileAddress(UpdateAccount{"user", "secret"});
    QCOMPARE(address.scheme(), QString("ftp"));
    QCOMPARE(address.userName(), QString("user"));
    QCOMPARE(address.password(), QString("secret"));
    QCOMPARE(address.port(), server.port());
    QCOMPARE(address.path(), QString("/Filter/updata_software/IMU/inner-version.json"));
    QVERIFY(!server.text().contains("secret"));
}

QTEST_GUILESS_MAIN(TestUpdateOffer)
#include "tst_updateoffer.moc"
