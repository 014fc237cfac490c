#include "updateserver.h"

namespace {
constexpr char kVersionFilePath[] = "/Filter/updata_software/IMU/inner-version.json";
}

UpdateServer UpdateServer::parse(const QString& text) {
    const QString entry = text.trimmed();
    const bool https = entry.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    const bool ftpScheme = entry.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive);
    const QUrl url(https || ftpScheme ? entry : QStringLiteral("ftp://") + entry, QUrl::StrictMode);
    UpdateServer server;
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        !(url.path().isEmpty() || url.path() == QLatin1String("/")) || url.hasQuery() || url.hasFragment())
        return server;
    server.m_https = https;
    server.m_host = url.host().toLower();
    server.m_port = url.port(https ? kDefaultHttpsPort : kDefaultPort);
    return server;
}

QList<UpdateServer> UpdateServer::parseList(const QStringList& entries) {
    QList<UpdateServer> servers;
    for (const QString& entry : entries) {
        const UpdateServer server = parse(entry);
        if (server.isValid())
            servers << server;
    }
    return servers;
}

QString UpdateServer::text() const {
    const QString host = m_host.contains(':') ? "[" + m_host + "]" : m_host;
    return (m_https ? QStringLiteral("https://") : QString()) + host + ":" + QString::number(m_port);
}

QUrl UpdateServer::address(const QString& path, const UpdateAccount& account) const {
    QUrl url;
    url.setScheme(m_https ? QStringLiteral("https") : QStringLiteral("ftp"));
    url.setHost(m_host);
    url.setPort(m_port);
    if (!m_https) {
        url.setUserName(account.user);
        url.setPassword(account.password);
    }
    url.setPath(path.startsWith('/') ? path : "/" + path);
    return url;
}

QUrl UpdateServer::versionFileAddress(const UpdateAccount& account) const {
    return address(QString::fromLatin1(kVersionFilePath), account);
}

QUrl UpdateServer::signatureFileAddress(const UpdateAccount& account) const {
    return address(QString::fromLatin1(kVersionFilePath) + QStringLiteral(".sig"), account);
}
