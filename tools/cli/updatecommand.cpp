#include "command.h"

#include "core/appversion.h"
#include "core/settingmanager.h"
#include "core/updateoffer.h"
#include "core/updateserver.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <memory>
#include <vector>

namespace {

// Long enough for a slow server and a file of some megabytes; a dead server fails at once.
constexpr int kTransferTimeoutMs = 60000;

struct UpdateArguments {
    QString fetchDir;
    QList<UpdateServer> servers;
};

// What one request brought: the body, or nothing when it failed or ran out of time.
struct Transfer {
    bool ok = false;
    QByteArray body;
};

// Runs the requests side by side and waits until all have ended or the time-out passed.
std::vector<Transfer> fetchAll(QNetworkAccessManager& network, const QList<QUrl>& addresses) {
    std::vector<Transfer> transfers(size_t(addresses.size()));
    QEventLoop loop;
    int running = addresses.size();
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    for (int i = 0; i < addresses.size(); ++i) {
        QNetworkReply* reply = network.get(QNetworkRequest(addresses[i]));
        replies.emplace_back(reply);
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply, i] {
            transfers[size_t(i)].ok = reply->error() == QNetworkReply::NoError;
            transfers[size_t(i)].body = reply->readAll();
            if (--running == 0)
                loop.quit();
        });
    }
    if (running > 0) {
        QTimer::singleShot(kTransferTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    for (auto& reply : replies) {
        reply->disconnect(&loop);
        reply->abort();
    }
    return transfers;
}

bool takeArguments(const QString& action, const QStringList& args, UpdateArguments& parsed,
                   QTextStream& err) {
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] != QLatin1String("--server")) {
            rest << args[i];
            continue;
        }
        const UpdateServer server = UpdateServer::parse(args.value(++i));
        if (!server.isValid()) {
            err << cliTr("--server needs HOST or HOST:PORT") << '\n';
            return false;
        }
        parsed.servers << server;
    }
    if (rest.size() != (action == QLatin1String("fetch") ? 1 : 0))
        return false;
    if (action == QLatin1String("fetch")) {
        parsed.fetchDir = QDir::fromNativeSeparators(rest.first());
        if (!QFileInfo(parsed.fetchDir).isDir()) {
            err << cliTr("%1: no such directory").arg(parsed.fetchDir) << '\n';
            return false;
        }
    }
    return true;
}

QString versionText(const QList<int>& version) {
    QStringList parts;
    for (int part : version)
        parts << QString::number(part);
    return parts.isEmpty() ? QStringLiteral("0") : parts.join('.');
}

// Downloads the offer's files from server; writes them into dir only when every one arrived
// and passed its checks.
int fetchOffer(QNetworkAccessManager& network, const UpdateServer& server, const UpdateAccount& account,
               const UpdateOffer& offer, const QString& dir, QTextStream& out, QTextStream& err) {
    QStringList names;
    QList<QUrl> addresses;
    for (const QString& path : offer.files) {
        const QString name = downloadFileName(path);
        if (name.isEmpty()) {
            err << cliTr("refused download name: %1").arg(path) << '\n';
            return ExitFailed;
        }
        names << name;
        addresses << server.address(path, account);
    }
    const std::vector<Transfer> files = fetchAll(network, addresses);
    qint64 received = 0;
    for (int i = 0; i < names.size(); ++i) {
        if (!files[size_t(i)].ok) {
            err << cliTr("%1: download failed").arg(names[i]) << '\n';
            return ExitFailed;
        }
        if (!offer.digestMatches(i, files[size_t(i)].body)) {
            err << names[i] << ": " << cliTr("校验失败") << '\n';
            return ExitFailed;
        }
        received += files[size_t(i)].body.size();
    }
    if (received != offer.totalSize) {
        err << cliTr("下载不完整") << ' ' << cliTr("(%1 of %2 bytes)").arg(received).arg(offer.totalSize)
            << '\n';
        return ExitFailed;
    }
    for (int i = 0; i < names.size(); ++i) {
        QFile file(dir + "/" + names[i]);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(files[size_t(i)].body) != files[size_t(i)].body.size()) {
            err << cliTr("%1: cannot write").arg(file.fileName()) << '\n';
            return ExitFailed;
        }
        out << QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()) << '\n';
    }
    return ExitOk;
}

int runUpdate(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString action = args.value(0);
    UpdateArguments parsed;
    if ((action != QLatin1String("check") && action != QLatin1String("fetch")) ||
        !takeArguments(action, args.mid(1), parsed, err)) {
        err << usageLine(updateCommand) << '\n';
        return ExitUsage;
    }
    const SettingManager& settings = SettingManager::instance();
    if (parsed.servers.isEmpty())
        parsed.servers = UpdateServer::parseList(settings.updateServers());
    if (parsed.servers.isEmpty()) {
        err << cliTr("no update server configured (update/servers in config.ini, or --server)") << '\n';
        return ExitFailed;
    }
    const UpdateAccount account{settings.updateUser(), settings.updatePassword()};

    QNetworkAccessManager network;
    QList<QUrl> addresses;
    for (const UpdateServer& server : parsed.servers)
        addresses << server.versionFileAddress(account);
    const std::vector<Transfer> answers = fetchAll(network, addresses);
    // The first server in the list that answered: the local-network one before the public one.
    int answering = -1;
    for (int i = 0; i < parsed.servers.size(); ++i) {
        if (!answers[size_t(i)].ok)
            err << cliTr("%1: no answer").arg(parsed.servers[i].text()) << '\n';
        else if (answering < 0)
            answering = i;
    }
    if (answering < 0) {
        err << cliTr("no update server answered") << '\n';
        return ExitFailed;
    }
    const UpdateOffer offer = UpdateOffer::fromJson(answers[size_t(answering)].body);
    out << cliTr("offered version: %1").arg(versionText(offer.version)) << '\n';
    if (!offer.isNewerThan(QString::fromLatin1(kAppVersion))) {
        out << cliTr("no newer version than %1").arg(QString::fromLatin1(kAppVersion)) << '\n';
        return ExitFailed;
    }
    for (const QString& line : offer.numberedChanges())
        out << line << '\n';
    if (action == QLatin1String("check"))
        return ExitOk;
    return fetchOffer(network, parsed.servers[answering], account, offer, parsed.fetchDir, out, err);
}

} // namespace

const CliCommand updateCommand = {
    "update", "check|fetch DIR [--server HOST[:PORT]]...",
    "ask the update servers for a newer version (exit 0: offered); fetch downloads and checks it into DIR",
    runUpdate};
