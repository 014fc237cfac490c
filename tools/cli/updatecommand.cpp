/*
 * Runs the update command. keygen and sign work only on local files. check and fetch lay the
 * command-line options over the saved update settings, run UpdateClient's check in a local event
 * loop, and take its best offer; exit 0 from check means a newer version is offered. fetch then
 * downloads that offer into a temporary folder inside DIR and moves the files into DIR only after
 * all of them arrived. When a move fails, the files it replaced are put back.
 */
#include "command.h"

#include "core/appversion.h"
#include "core/settingmanager.h"
#include "core/updateoffer.h"
#include "core/updateserver.h"
#include "core/updatesignature.h"
#include "link/updateclient.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

namespace {

struct UpdateArguments {
    // Used only by fetch: the folder the downloads end up in.
    QString fetchDir;
    // Empty means the servers from the settings. When any --server is given, this list replaces
    // them.
    QList<UpdateServer> servers;
    // --public-key, when given; else the setting.
    std::optional<QString> publicKey;
    std::optional<QString> caFile;
    bool allowUnsigned = false;
};

// The options may come in any order among the positional words. --server can repeat and each one
// is appended; the other options keep their last value. A valued option at the end returns false
// with no message, and the caller then prints the usage line.
bool takeArguments(const QString& action, const QStringList& args, UpdateArguments& parsed,
                   QTextStream& err) {
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--allow-unsigned")) {
            parsed.allowUnsigned = true;
            continue;
        }
        if (arg != QLatin1String("--public-key") && arg != QLatin1String("--ca-file") &&
            arg != QLatin1String("--server")) {
            rest << arg;
            continue;
        }
        if (i + 1 >= args.size())
            return false;
        const QString value = args[++i];
        if (arg == QLatin1String("--public-key")) {
            parsed.publicKey = value;
        } else if (arg == QLatin1String("--ca-file")) {
            parsed.caFile = value;
        } else {
            const UpdateServer server = UpdateServer::parse(value);
            if (!server.isValid()) {
                err << Cli::tr("--server 需要 HOST[:PORT] 或 https://HOST[:PORT]") << '\n';
                return false;
            }
            parsed.servers << server;
        }
    }
    // fetch needs exactly one positional word (DIR); check takes none.
    if (rest.size() != (action == QLatin1String("fetch") ? 1 : 0))
        return false;
    if (action == QLatin1String("fetch")) {
        // Native separators are turned into '/', because later paths are built by joining with
        // "/".
        parsed.fetchDir = QDir::fromNativeSeparators(rest.first());
        if (!QFileInfo(parsed.fetchDir).isDir()) {
            err << Cli::tr("%1：目录不存在").arg(parsed.fetchDir) << '\n';
            return false;
        }
    }
    return true;
}

QString versionText(const QList<int>& version) {
    QStringList parts;
    for (int part : version)
        parts << QString::number(part);
    // For example [1, 4, 2] gives "1.4.2"; an empty version gives "0".
    return parts.isEmpty() ? QStringLiteral("0") : parts.join('.');
}

// The line that says why a download failed.
QString downloadFault(UpdateClient::Fault fault, const QString& file, const QString& detail) {
    switch (fault) {
    case UpdateClient::Fault::BadName:
        return Cli::tr("拒绝的下载文件名：%1").arg(file);
    case UpdateClient::Fault::NetworkError:
        return Cli::tr("%1：下载失败（%2）").arg(file, detail);
    case UpdateClient::Fault::WriteFailed:
        return Cli::tr("%1：无法写入").arg(file);
    default:
        break;
    }
    // Faults without their own wording use faultText. The file is put in front when known and the
    // detail in parentheses after it.
    return (file.isEmpty() ? QString() : file + ": ") + UpdateClient::faultText(fault) +
           (detail.isEmpty() ? QString() : " (" + detail + ")");
}

// Moves the downloads from staging into dir, replacing files of the same names; on a failure
// every file of dir is put back as it was.
bool moveInto(const QString& staging, const QStringList& names, const QString& dir) {
    // The replaced files are kept in a subfolder of staging. Since staging is a QTemporaryDir in
    // fetchOffer, they are removed with it when it goes away.
    const QString previous = staging + "/.previous";
    QStringList moved;
    // For each name in moved, the new file is removed and the old one renamed back. A name that
    // had no old file has nothing to rename, so it is simply removed.
    const auto rollBack = [&] {
        for (const QString& name : moved) {
            QFile::remove(dir + "/" + name);
            QFile::rename(previous + "/" + name, dir + "/" + name);
        }
        return false;
    };
    if (!QDir().mkpath(previous))
        return false;
    for (const QString& name : names) {
        const QString target = dir + "/" + name;
        // A target that is a folder aborts the whole move, as does an old file that cannot be set
        // aside.
        if (QFileInfo(target).isDir() ||
            (QFileInfo::exists(target) && !QFile::rename(target, previous + "/" + name)))
            return rollBack();
        // The name is recorded before the move from staging, so a failed rename still gets its old
        // file put back by rollBack.
        moved << name;
        if (!QFile::rename(staging + "/" + name, target))
            return rollBack();
    }
    return true;
}

// Downloads the offer's files from server into a folder of its own inside dir and moves them
// into dir only when every one arrived and passed its checks.
int fetchOffer(UpdateClient& client, const UpdateServer& server, const UpdateOffer& offer, const QString& dir,
               QTextStream& out, QTextStream& err) {
    // The staging folder is created inside dir, next to the targets. It is removed with its
    // contents when fetchOffer returns.
    QTemporaryDir staging(dir + "/.dazirarav-update-XXXXXX");
    if (!staging.isValid()) {
        err << Cli::tr("%1：无法写入").arg(dir) << '\n';
        return ExitFailed;
    }
    UpdateClient::Fault fault = UpdateClient::Fault::None;
    QString file, detail;
    QEventLoop loop;
    QObject::connect(&client, &UpdateClient::downloadFinished, &loop,
                     [&](UpdateClient::Fault f, const QString& name, const QString& text) {
                         fault = f;
                         file = name;
                         detail = text;
                         loop.quit();
                     });
    client.download(server, offer, staging.path());
    // download may finish before returning. The finished handler would then call quit before exec,
    // which has no effect, so the loop is entered only while a download is still running.
    if (client.downloadRunning())
        loop.exec();
    if (fault != UpdateClient::Fault::None) {
        err << downloadFault(fault, file, detail) << '\n';
        return ExitFailed;
    }
    QStringList names;
    // These are the names downloadFileName gives the offer's paths. moveInto expects to find them
    // in staging.
    for (const QString& path : offer.files)
        names << downloadFileName(path);
    if (!moveInto(staging.path(), names, dir)) {
        err << Cli::tr("%1：无法写入").arg(dir) << '\n';
        return ExitFailed;
    }
    for (const QString& name : names)
        out << QDir::toNativeSeparators(QFileInfo(dir + "/" + name).absoluteFilePath()) << '\n';
    return ExitOk;
}

// A new key pair: the private key (PEM, readable by its owner only) and the public key as the
// base64 line the setting and --public-key take, also printed.
int keygen(const QString& privatePath, const QString& publicPath, QTextStream& out, QTextStream& err) {
    // An existing private key is refused before any key is generated. QIODevice::NewOnly below
    // also refuses a file created in between.
    if (QFileInfo::exists(privatePath)) {
        err << Cli::tr("%1 已存在：私钥从不覆盖").arg(privatePath) << '\n';
        return ExitFailed;
    }
    QByteArray privatePem, publicKey;
    QString error;
    if (!UpdateSignature::generateKeyPair(&privatePem, &publicKey, &error)) {
        err << Cli::tr("未生成密钥：%1").arg(error) << '\n';
        return ExitFailed;
    }
    const QByteArray publicLine = publicKey.toBase64() + '\n';
    QFile privateFile(privatePath), publicFile(publicPath);
    // Permissions are narrowed right after creating the private file and before the key is
    // written. The public file is created or overwritten.
    if (!privateFile.open(QIODevice::NewOnly) ||
        !privateFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        privateFile.write(privatePem) != privatePem.size() || !publicFile.open(QIODevice::WriteOnly) ||
        publicFile.write(publicLine) != publicLine.size()) {
        err << Cli::tr("无法写入密钥文件") << '\n';
        return ExitFailed;
    }
    out << publicKey.toBase64() << '\n';
    return ExitOk;
}

// FILE.sig beside FILE: the base64 Ed25519 signature of FILE's exact bytes.
int sign(const QString& privatePath, const QString& path, QTextStream& err) {
    QFile privateFile(privatePath), file(path);
    if (!privateFile.open(QIODevice::ReadOnly) || !file.open(QIODevice::ReadOnly)) {
        // The message names whichever file could not be opened: path when the private key did
        // open, else the private key.
        err << Cli::tr("无法读取 %1").arg(privateFile.isOpen() ? path : privatePath) << '\n';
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
        err << Cli::tr("无法写入 %1").arg(signatureFile.fileName()) << '\n';
        return ExitFailed;
    }
    return ExitOk;
}

int runUpdate(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString action = args.value(0);
    if (action == QLatin1String("keygen") || action == QLatin1String("sign")) {
        // keygen and sign each take exactly two paths after the action.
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
    UpdateSettings settings = UpdateSettings::fromSettings(SettingManager::instance());
    // Servers from --server replace the configured list as a whole, not add to it.
    if (!parsed.servers.isEmpty())
        settings.servers = parsed.servers;
    settings.publicKey = parsed.publicKey.value_or(settings.publicKey);
    settings.caFile = parsed.caFile.value_or(settings.caFile);
    // Unsigned offers only when this run asks for them: the setting is the window's.
    settings.allowUnsigned = parsed.allowUnsigned;
    if (settings.servers.isEmpty()) {
        err << Cli::tr("未配置更新服务器（config.ini 中的 update/servers，或 --server）") << '\n';
        return ExitFailed;
    }
    const QString problem = settings.problem();
    if (!problem.isEmpty()) {
        err << problem << '\n';
        if (settings.publicKey.isEmpty())
            err << Cli::tr("（或 --public-key BASE64；测试台上 --allow-unsigned 接受未签名的更新）") << '\n';
        const bool badKeyArgument =
            parsed.publicKey && UpdateSignature::publicKeyFromBase64(*parsed.publicKey).isEmpty();
        return badKeyArgument ? ExitUsage : ExitFailed;
    }

    UpdateClient client(settings);
    // Per-server failures and refused offers are printed as they occur during the check, before
    // any verdict.
    QObject::connect(&client, &UpdateClient::serverFailed,
                     [&err](const UpdateServer& server, const QString& error) {
                         err << Cli::tr("%1：无应答（%2）").arg(server.text(), error) << '\n';
                     });
    QObject::connect(&client, &UpdateClient::offerRefused,
                     [&err](const UpdateServer& server, const QString& reason, bool) {
                         err << server.text() << ": " << reason << '\n';
                     });
    QEventLoop checking;
    QObject::connect(&client, &UpdateClient::checkFinished, &checking, &QEventLoop::quit);
    client.check();
    // Blocks until UpdateClient emits checkFinished.
    checking.exec();
    if (!client.hasOffer()) {
        err << Cli::tr("没有更新服务器提供有效的更新") << '\n';
        return ExitFailed;
    }
    const UpdateOffer& offer = client.bestOffer();
    out << QStringLiteral("offered version: %1").arg(versionText(offer.version)) << '\n';
    // An offer not newer than the running version exits with ExitFailed. This is why check returns
    // 0 only when a newer version exists.
    if (!offer.isNewerThan(QString::fromLatin1(kAppVersion))) {
        out << QStringLiteral("no newer version than %1").arg(QString::fromLatin1(kAppVersion)) << '\n';
        return ExitFailed;
    }
    for (const QString& line : offer.numberedChanges())
        out << line << '\n';
    if (action == QLatin1String("check"))
        return ExitOk;
    // The download goes ahead; only the warning is shown.
    if (!offer.authenticated)
        err << Cli::tr("警告：该更新未签名（--allow-unsigned）：其文件无从担保") << '\n';
    return fetchOffer(client, client.bestServer(), offer, parsed.fetchDir, out, err);
}

} // namespace

const CliCommand updateCommand = {
    "update",
    "check|fetch DIR [--server HOST[:PORT]|https://HOST[:PORT]]... [--public-key BASE64] [--ca-file FILE] "
    "[--allow-unsigned] | keygen PRIVATE PUBLIC | sign PRIVATE FILE",
    QT_TRANSLATE_NOOP("Cli", "向更新服务器询问新版本（退出码 0：有新版本）；fetch 下载并校验到 DIR；keygen "
                             "生成签名密钥对；sign 写出 FILE.sig"),
    runUpdate};
