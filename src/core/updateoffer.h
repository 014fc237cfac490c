#pragma once

// What the update server offers: the version file read into values, the comparison with the
// program's own version, and the checks an offer and its downloads must pass before anything is
// written or started.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// What this installation takes: offers for its product and channel, valid at its clock's time.
struct UpdatePolicy {
    QString product;
    QString channel;
    QDateTime now;
};

struct UpdateOffer {
    QList<int> version;
    QString updateTime;
    // The installer: the name of one of the downloads, the one that is started.
    QString exeName;
    // Server paths of the downloads, empty entries left out.
    QStringList files;
    // The sum of all file sizes in bytes.
    qint64 totalSize = 0;
    // The bytes of each entry of files, in order (file_size); empty when the version file
    // carries none.
    QList<qint64> fileSizes;
    // The change list, empty entries left out.
    QStringList changes;
    // Lower-case hex SHA-256 digests, one per entry of files, in order; empty when the version
    // file carries none.
    QStringList sha256;
    // After this time (UTC) the offer is refused; invalid: it does not expire.
    QDateTime expires;
    // The product and channel the offer is for; empty: any.
    QString product;
    QString channel;
    // The first member of the version file whose value cannot be used; empty when all can.
    QString invalidMember;
    // The version file's signature was verified: its digests then vouch for every download
    // and must be there. (The launcher script members are not read: the launcher is the
    // program's own, never text from a server.)
    bool authenticated = false;

    // The version file's members; an unreadable body gives an offer of version 0 with nothing in it.
    static UpdateOffer fromJson(const QByteArray& body);
    // Whether the signature file's bytes hold publicKey's signature of the version file's exact
    // bytes; an offer read from such a body may be marked authenticated.
    static bool signatureValid(const QByteArray& body, const QByteArray& signatureFile,
                               const QByteArray& publicKey);

    // Compared position by position over the longer list, a missing position counting 0.
    static bool isNewer(const QList<int>& offered, const QList<int>& own);
    bool isNewerThan(const QString& ownVersion) const;

    // Why policy refuses the offer (an unusable member, expired, another product or channel);
    // empty when it takes it.
    QString refusal(const UpdatePolicy& policy) const;

    // "1:first change", "2:second change", ...
    QStringList numberedChanges() const;

    // The most bytes the download at index may bring: its own size when the version file gives
    // one, else the total size.
    qint64 sizeLimit(int index) const;
    // Whether size is the download at index's size: true when the version file gives none.
    bool sizeMatches(int index, qint64 size) const;
    // Whether sha256Hex (lower-case hex) is the digest of the file at index: without digests
    // true only for an offer that is not authenticated.
    bool digestMatches(int index, const QByteArray& sha256Hex) const;
};

// "1.1.0" -> 1, 1, 0.
QList<int> versionNumbers(const QString& text);

// The local name of a download: the last component of its server path. Empty (refused) when
// the path climbs with "..", or the name is empty, "." or "..", or holds a backslash or a
// drive colon, so nothing the server sends is written outside the download directory.
QString downloadFileName(const QString& serverPath);

// The lower-case hex SHA-256 digest of the file at path, read in pieces; empty when it cannot
// be read.
QByteArray fileSha256Hex(const QString& path);
