#pragma once

// One update server and the addresses asked of it: the maker's FTP server, or an HTTPS server.
// FTP addresses carry the account, so they are handed to the network only: logs and screens
// show text(), never an address.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

struct UpdateAccount {
    QString user;
    QString password;
};

class UpdateServer {
public:
    static constexpr int kDefaultPort = 2122;
    static constexpr int kDefaultHttpsPort = 443;

    // "host" or "host:port" (an IPv6 host in brackets, "ftp://" in front or not) for FTP,
    // "https://host[:port]" for HTTPS; an invalid entry gives an invalid server.
    static UpdateServer parse(const QString& text);
    // The valid entries of a configured list, in order.
    static QList<UpdateServer> parseList(const QStringList& entries);

    bool isValid() const { return !m_host.isEmpty() && m_port > 0; }
    QString host() const { return m_host; }
    int port() const { return m_port; }
    bool isHttps() const { return m_https; }
    // host:port for FTP, https://host:port for HTTPS; never the account.
    QString text() const;

    // ftp://user:password@host:port + path, or https://host:port + path (no account: it is the
    // FTP server's).
    QUrl address(const QString& path, const UpdateAccount& account) const;
    QUrl versionFileAddress(const UpdateAccount& account) const;
    // The version file's signature beside it: inner-version.json.sig.
    QUrl signatureFileAddress(const UpdateAccount& account) const;

    bool operator==(const UpdateServer& other) const {
        return m_https == other.m_https && m_host == other.m_host && m_port == other.m_port;
    }

private:
    bool m_https = false;
    QString m_host;
    int m_port = 0;
};
