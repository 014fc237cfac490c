#include "command.h"

#include "core/appversion.h"
#include "core/settingmanager.h"
#include "core/updateoffer.h"
#include "core/updateserver.h"
#include "core/updatesignature.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Long enough for a slow server and a file of some megabytes; a dead server fails at once.
constexpr int kTransferTimeoutMs = 60000;

struct UpdateArguments {
    QString fetchDir;
    QList<UpdateServer> servers;
    // --public-key, when given; else the setting.
    std::optional<QString> publicKey;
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
        if (args[i] == QLatin1String("--public-key")) {
            if (i + 1 >= args.size())
                return false;
            parsed.publicKey = args[++i];
            continue;
        }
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

// A new key pair: the private key (PEM, readable by its owner only) and the public key as the
// base64 line the setting and --public-key take, also printed.
int keygen(const QString& privatePath, const QString& publicPath, QTextStream& out, QTextStream& err) {
    if (QFileInfo::exists(privatePath)) {
        err << cliTr("%1 exists: a private key is never overwritten").arg(privatePath) << '\n';
        return ExitFailed;
    }
    QByteArray privatePem, publicKey;
    QString error;
    if (!UpdateSignature::generateKeyPair(&privatePem, &publicKey, &error)) {
        err << cliTr("no key made: %1").arg(error) << '\n';
        return ExitFailed;
    }
    const QByteArray publicLine = publicKey.toBase64() + '\n';
    QFile privateFile(privatePath), publicFile(publicPath);
    if (!privateFile.open(QIODevice::NewOnly) ||
        !privateFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        privateFile.write(privatePem) != privatePem.size() || !publicFile.open(QIODevice::WriteOnly) ||
        publicFile.write(publicLine) != publicLine.size()) {
        err << cliTr("cannot write the key files") << '\n';
        return ExitFailed;
    }
    out << publicKey.toBase64() << '\n';
    return ExitOk;
}

// FILE.sig beside FILE: the base64 Ed25519 signature of FILE's exact bytes.
int sign(const QString& privatePath, const QString& path, QTextStream& err) {
    QFile privateFile(privatePath), file(path);
    if (!privateFile.open(QIODevice::ReadOnly) || !file.open(QIODevice::ReadOnly)) {
        err << cliTr("cannot read %1").arg(privateFile.isOpen() ? path : privatePath) << '\n';
        return ExitFailed;
    }
    QString error;
    const QByteArray signature = UpdateSignature::sign(privateFile.readAll(), file.readAll(), &error);
    if (signature.isEmpty()) {
        err << privatePath << ": " << error << '\n';
        return ExitFailed;
    }
    const QByteArray bytes = UpdateSignature::signatureFileBytes(signature);
    QFile signatureFile(path + ".sig");
    if (!signatureFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        signatureFile.write(bytes) != bytes.size()) {
        err << cliTr("cannot write %1").arg(signatureFile.fileName()) << '\n';
        return ExitFailed;
    }
    return ExitOk;
}

int runUpdate(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString action = args.value(0);
    if (action == QLatin1String("keygen") || action == QLatin1String("sign")) {
        if (args.size() != 3) {
            err << usageLine(updateCommand) << '\n';
            return ExitUsage;
        }
        return action == QLatin1String("keygen") ? keygen(args[1], args[2], out, err)
                                                 : sign(args[1], args[2], err);
    }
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
    const QString keyText = parsed.publicKey.value_or(settings.updatePublicKey());
    const QByteArray publicKey = UpdateSignature::publicKeyFromBase64(keyText);
    if (!keyText.isEmpty() && publicKey.isEmpty()) {
        err << cliTr("the public key is not the base64 of 32 bytes") << '\n';
        return parsed.publicKey ? ExitUsage : ExitFailed;
    }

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
    const QByteArray body = answers[size_t(answering)].body;
    UpdateOffer offer = UpdateOffer::fromJson(body);
    if (!publicKey.isEmpty()) {
        const std::vector<Transfer> signature =
            fetchAll(network, {parsed.servers[answering].signatureFileAddress(account)});
        if (!UpdateOffer::signatureValid(body, signature[0].ok ? signature[0].body : QByteArray(),
                                         publicKey)) {
            err << cliTr("签名无效") << '\n';
            return ExitFailed;
        }
        offer.authenticated = true;
    }
    out << cliTr("offered version: %1").arg(versionText(offer.version)) << '\n';
    if (!offer.isNewerThan(QString::fromLatin1(kAppVersion))) {
        out << cliTr("no newer version than %1").arg(QString::fromLatin1(kAppVersion)) << '\n';
        return ExitFailed;
    }
    for (const QString& line : offer.numberedChanges())
        out << line << '\n';
    if (action == QLatin1String("check"))
        return ExitOk;
    if (!offer.authenticated)
        err << cliTr("warning: the offer is unsigned (no public key set): nothing vouches for its files")
            << '\n';
    return fetchOffer(network, parsed.servers[answering], account, offer, parsed.fetchDir, out, err);
}

} // namespace

const CliCommand updateCommand = {
    "update",
    "check|fetch DIR [--server HOST[:PORT]]... [--public-key BASE64] | keygen PRIVATE PUBLIC | sign PRIVATE "
    "FILE",
    "ask the update servers for a newer version (exit 0: offered); fetch downloads and checks it into DIR; "
    "keygen makes a signing key pair; sign writes FILE.sig",
    runUpdate};
