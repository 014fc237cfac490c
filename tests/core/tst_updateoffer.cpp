// The version file read into an offer, the version comparison, the change lines, the names a
// download may be written under, the sizes and digests, the offers a policy refuses (expired,
// another product or channel, unusable members) and the server entries of the settings.

#include "core/updateoffer.h"
#include "core/updateserver.h"
#include "core/updatesignature.h"
#include "support/signingkey.h"

#include <QCryptographicHash>
#include <QtTest>

// The tests build offers either from JSON text or by setting fields directly, and check them
// through the offer's own methods.
class TestUpdateOffer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newerVersion_data();
    void newerVersion();
    void versionFile();
    void downloadName_data();
    void downloadName();
    void digests();
    void sizes();
    void refusal_data();
    void refusal();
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

// A null in the version list is dropped, giving {1, 2, 3}. Empty file paths are dropped too.
// numberedChanges skips the empty change line and numbers the rest from 1, giving "1:a" and "2:b".
// Members that are absent leave their fields empty or invalid, and the offer stays
// unauthenticated.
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
    QVERIFY(offer.fileSizes.isEmpty());
    QVERIFY(!offer.expires.isValid());
    QVERIFY(offer.invalidMember.isEmpty());
    QVERIFY(!offer.authenticated);

    // The members added later, sizes beyond 32 bits among them.
    const UpdateOffer current = UpdateOffer::fromJson(R"({"version": [2], "new_file_path": ["/a", "", "/b"],
        "total_size": 5000000001, "file_size": [5000000000, 1], "expires": "2027-01-02T03:04:05Z",
        "product": "DAZIrarav", "channel": "beta"})");
    QCOMPARE(current.totalSize, Q_INT64_C(5000000001));
    QCOMPARE(current.fileSizes, (QList<qint64>{Q_INT64_C(5000000000), 1}));
    QCOMPARE(current.expires, QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5), Qt::UTC));
    QCOMPARE(current.product, QString("DAZIrarav"));
    QCOMPARE(current.channel, QString("beta"));
    QVERIFY(current.invalidMember.isEmpty());

    // Text that does not parse yields an empty version, which reads as 0.0.0 and so is never newer
    // than 1.1.0.
    const UpdateOffer unreadable = UpdateOffer::fromJson("not json");
    QVERIFY(unreadable.version.isEmpty());
    QVERIFY(!unreadable.isNewerThan("1.1.0"));
}

// Only the last path segment is kept, and any row where the path climbs or names something other
// than a plain file gives an empty name. The backslash and drive rows cover characters that
// Windows treats as a separator or a drive prefix.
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

// Digests are compared with the SHA-256 of the bytes as lowercase hex, which is what toHex yields.
void TestUpdateOffer::digests() {
    const QByteArray a("first"), b("second");
    const auto hex = [](const QByteArray& bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    };
    UpdateOffer offer;
    offer.files = QStringList{"/a", "/b"};
    QVERIFY(offer.digestMatches(0, hex("anything").toLatin1())); // no digests: nothing to check against

    offer.sha256 = QStringList{hex(a), hex(b)};
    QVERIFY(offer.digestMatches(0, hex(a).toLatin1()));
    QVERIFY(offer.digestMatches(1, hex(b).toLatin1()));
    QVERIFY(!offer.digestMatches(0, hex(b).toLatin1()));
    // An index past the last digest never matches.
    QVERIFY(!offer.digestMatches(2, hex(b).toLatin1()));

    offer.sha256 = QStringList{hex(a)}; // fewer digests than files vouch for none
    QVERIFY(!offer.digestMatches(0, hex(a).toLatin1()));

    // A signed offer vouches for its files through its digests: without them nothing passes.
    offer.authenticated = true;
    offer.sha256.clear();
    QVERIFY(!offer.digestMatches(0, hex("anything").toLatin1()));
    offer.sha256 = QStringList{hex(a), hex(b)};
    QVERIFY(offer.digestMatches(1, hex(b).toLatin1()));

    // A file on disk is read for its digest.
    QTemporaryDir dir;
    QFile file(dir.filePath("installer"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(b) == b.size());
    file.close();
    QCOMPARE(fileSha256Hex(file.fileName()), hex(b).toLatin1());
    QVERIFY(fileSha256Hex(dir.filePath("absent")).isEmpty());
}

// With no file_size, sizeLimit gives the total to every file, so file 0 is bound by 10.
// sizeMatches then accepts any size, for example 3 for file 1. With file_size [7, 3], file 1
// matches only at 3. An index past the list, such as 2, fails even for size 0.
void TestUpdateOffer::sizes() {
    // Without sizes of their own the files share the total as their bound, and any size passes
    // (the total is checked over all of them).
    const UpdateOffer old = UpdateOffer::fromJson(R"({"new_file_path": ["/a", "/b"], "total_size": 10})");
    QCOMPARE(old.sizeLimit(0), qint64(10));
    QVERIFY(old.sizeMatches(1, 3));
    // With them each file is bound by, and must be, its own size.
    const UpdateOffer sized =
        UpdateOffer::fromJson(R"({"new_file_path": ["/a", "/b"], "total_size": 10, "file_size": [7, 3]})");
    QCOMPARE(sized.sizeLimit(0), qint64(7));
    QCOMPARE(sized.sizeLimit(1), qint64(3));
    QVERIFY(sized.sizeMatches(1, 3));
    QVERIFY(!sized.sizeMatches(1, 2));
    QVERIFY(!sized.sizeMatches(2, 0));
}

// Each row's members are spliced after the version and a single file path. An empty refusal means
// the policy accepts the offer; otherwise the exact text is expected. The expiry rows straddle the
// policy's moment: 13:00 at +08:00 is 05:00 UTC, which is earlier than 12:00 UTC, so it has
// expired. 12:00:01 with no zone is read as UTC, one second later than the moment, so it is
// accepted.
void TestUpdateOffer::refusal_data() {
    QTest::addColumn<QByteArray>("members"); // JSON members beside version and one file
    QTest::addColumn<QString>("refusal");
    QTest::newRow("old members only") << QByteArray(R"("total_size": 1)") << "";
    QTest::newRow("every member right")
        << QByteArray(R"("total_size": 1, "file_size": [1], "expires": "2027-01-01T00:00:00Z",
                       "product": "DAZIrarav", "channel": "stable")")
        << "";
    QTest::newRow("expired") << QByteArray(R"("expires": "2026-06-30T23:59:59Z")") << "更新已过期";
    QTest::newRow("expires in another zone")
        << QByteArray(R"("expires": "2026-07-01T13:00:00+08:00")") << "更新已过期";
    QTest::newRow("expires without a zone is UTC") << QByteArray(R"("expires": "2026-07-01T12:00:01")") << "";
    QTest::newRow("other product") << QByteArray(R"("product": "OtherTool")") << "更新不属于本产品";
    QTest::newRow("other channel") << QByteArray(R"("channel": "beta")") << "更新不属于本频道";
    QTest::newRow("expires unreadable") << QByteArray(R"("expires": "soon")") << "版本文件的 expires 无效";
    QTest::newRow("product not text") << QByteArray(R"("product": 7)") << "版本文件的 product 无效";
    QTest::newRow("total_size a fraction")
        << QByteArray(R"("total_size": 1.5)") << "版本文件的 total_size 无效";
    QTest::newRow("total_size negative") << QByteArray(R"("total_size": -1)") << "版本文件的 total_size 无效";
    QTest::newRow("total_size text") << QByteArray(R"("total_size": "1")") << "版本文件的 total_size 无效";
    // file_size must sum to total_size and hold one entry per file. [1] against a total of 2 fails
    // the sum, and [1, 1] against one file fails the count.
    QTest::newRow("file_size not adding up")
        << QByteArray(R"("total_size": 2, "file_size": [1])") << "版本文件的 file_size 无效";
    QTest::newRow("file_size one too many")
        << QByteArray(R"("total_size": 2, "file_size": [1, 1])") << "版本文件的 file_size 无效";
    QTest::newRow("file_size not a list")
        << QByteArray(R"("total_size": 1, "file_size": 1)") << "版本文件的 file_size 无效";
}

void TestUpdateOffer::refusal() {
    QFETCH(QByteArray, members);
    QFETCH(QString, refusal);
    const UpdateOffer offer =
        UpdateOffer::fromJson(R"({"version": [2], "new_file_path": ["/a"], )" + members + "}");
    // The policy names the accepted product and channel, and the moment that expiry is judged
    // against.
    const UpdatePolicy policy{"DAZIrarav", "stable", QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC)};
    QCOMPARE(offer.refusal(policy), refusal);
}

namespace {

// A function-local static, so one key pair serves every row. Signatures made in signature_data
// then verify against the same public key in signature().
const SigningKey& publisher() {
    static const SigningKey key = SigningKey::generate();
    return key;
}

} // namespace

// Turning the signature file's LF into CR LF still verifies, but one extra byte in the body does
// not, so the body is checked byte for byte. A truncated signature, text that is not base64, and
// the public key's own bytes in place of a signature all fail.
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
    // This round-trip holds for every row, since it does not depend on the row's data.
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
    QTest::newRow("ftp scheme") << "ftp://10.0.0.5" << true << "10.0.0.5:2122";
    QTest::newRow("https") << "https://Update.Example.com" << true << "https://update.example.com:443";
    QTest::newRow("https:port") << "HTTPS://127.0.0.1:8443/" << true << "https://127.0.0.1:8443";
    QTest::newRow("plain http") << "http://update.example.com" << false << "";
    QTest::newRow("https with a path") << "https://update.example.com/dir" << false << "";
    QTest::newRow("https with an account") << "https://me:pw@update.example.com" << false << "";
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
    // The version file's address is built from the parsed server. Its port equals the server's,
    // its path is fixed, and the account's name and password are set only on ftp addresses.
    const QUrl address = server.versionFileAddress(UpdateAccount{"user", "secret"});
    // The FTP account goes to the FTP server only.
    const bool https = text.startsWith("https://");
    QCOMPARE(server.isHttps(), https);
    QCOMPARE(address.scheme(), QString(https ? "https" : "ftp"));
    QCOMPARE(address.userName(), QString(https ? "" : "user"));
    QCOMPARE(address.password(), QString(https ? "" : "secret"));
    QCOMPARE(address.port(), server.port());
    QCOMPARE(address.path(), QString("/Filter/updata_software/IMU/inner-version.json"));
    // text() is what the settings show, so it must never carry the password.
    QVERIFY(!server.text().contains("secret"));
}

QTEST_GUILESS_MAIN(TestUpdateOffer)
#include "tst_updateoffer.moc"
