#pragma once

// What the update server offers: the version file read into values, the comparison with the
// program's own version, and the checks a download must pass before it is written or started.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct UpdateOffer {
    QList<int> version;
    QString updateTime;
    QString exeName;
    // Server paths of the downloads, empty entries left out.
    QStringList files;
    // The sum of all file sizes in bytes.
    qint32 totalSize = 0;
    // The change list, empty entries left out.
    QStringList changes;
    // Lower-case hex SHA-256 digests, one per entry of files, in order; empty when the
    // version file carries none.
    QStringList sha256;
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

    // "1:first change", "2:second change", ...
    QStringList numberedChanges() const;

    // Whether body is the file at index of files: without digests true only for an offer that
    // is not authenticated.
    bool digestMatches(int index, const QByteArray& body) const;
};

// "1.1.0" -> 1, 1, 0.
QList<int> versionNumbers(const QString& text);

// The local name of a download: the last component of its server path. Empty (refused) when
// the path climbs with "..", or the name is empty, "." or "..", or holds a backslash or a
// drive colon, so nothing the server sends is written outside the download directory.
QString downloadFileName(const QString& serverPath);
