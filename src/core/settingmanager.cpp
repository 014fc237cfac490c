/*
 * Holds the program's INI settings and the helper files placed beside them. The process-wide
 * instance picks its folders once, on its first call, from a base directory set beforehand or from
 * the user's application folders. The constructor opens config.ini and stamps the running version.
 * On a first run it writes defaults and the three helper files; on later runs it recreates only
 * the helper files whose directory was removed. Every typed getter and setter goes through value
 * and setValue, which select a group under a mutex, and several getters fall back to a default or
 * trim text when the stored value is missing or loose.
 */
#include "settingmanager.h"

#include "appfolders.h"
#include "appversion.h"
#include "builtinupdatekey.h"
#include "log.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Read only by the first instance() call, so setInstanceBaseDir must come before it; later changes
// do not move the existing instance.
QString g_instanceBaseDir;

// Written as is to the update script file by createDefaultFile, which writeUpdateScript also
// calls.
const char kUpdateScript[] =
    "' update.vbs - starts the program whose path is given as the first argument.\n"
    "' Called by the software update with the path of the new executable.\n"
    "Set args = WScript.Arguments\n"
    "\n"
    "' Is there a path to start?\n"
    "If args.Count > 0 Then\n"
    "    ' The first argument is the executable's path.\n"
    "    exePath = args(0)\n"
    "    Set shell = CreateObject(\"WScript.Shell\")\n"
    "    ' Quoted, so a path with spaces is one program; 1 = normal window, False = no wait.\n"
    "    shell.Run \"\"\"\" & exePath & \"\"\"\", 1, False\n"
    "Else\n"
    "    ' Nothing to start: say so.\n"
    "    WScript.Echo \"Error: No exe path provided.\"\n"
    "End If\n";

// The Config_Code line has never been indented; readers of the file do not care.
const char kAhrsGroupConfig[] = "{\n"
                                "    \"Board_Version\": \"0\",\n"
                                "    \"Temp\": 0.0,\n"
                                "    \"Firmware_Version\": 0,\n"
                                "    \"Hardware_Version\": 0,\n"
                                "    \"Success_Count\": 0,\n"
                                "    \"Test_Count\": 0,\n"
                                "\"Config_Code\": 0,\n"
                                "    \"Imu_Code\": 0,\n"
                                "    \"Param_Code\": 0\n"
                                "}\n";

struct AtCommand {
    const char* command;
    const char* description;
};

// Each command is paired with the description on its row; atCommandText keeps the two lists in the
// same order, so index i of one matches index i of the other.
const AtCommand kAtCommands[] = {
    {"AT+VERSION", "查询版本号"},
    {"AT+CONFIG", "查询参数配置"},
    {"AT+GET_ODR", "查询输出频率"},
    {"AT+GET_ORIENT", "查询当前坐标系"},
    {"AT+GET_LPF", "查询滤波配置"},
    {"AT+GET_BAUD", "查询波特率"},
    {"AT+SET_ORIENT", "设置坐标系"},
    {"AT+SET_LPF", "设置滤波"},
    {"AT+SET_BAUD", "设置波特率"},
    {"AT+SETNO", "停止数据输出"},
    {"AT+SETYES", "开始数据输出"},
    {"AT+SAVE", "保存"},
    {"AT+STREAM_MODE1=1", "设置串口1 输出AHRS"},
    {"AT+ATT_ENABLE", "开启姿态"},
    {"AT+ATT_DISABLE", "关闭姿态"},
    {"AT+SETIIC=1", "PPS开启"},
    {"AT+SET_HEADING=0.0", "航向角置零"},
};

// Builds one JSON array member by hand with four- and eight-space indentation, each entry placed
// between quotes as it is; last leaves off the comma after the closing bracket so the member can
// end the object.
QString jsonArrayMember(const QString& name, const QStringList& entries, bool last) {
    QString text = "    \"" + name + "\": [\n";
    for (int i = 0; i < entries.size(); ++i) {
        text += "        \"" + entries[i] + "\"" + (i + 1 < entries.size() ? ",\n" : "\n");
    }
    return text + (last ? "    ]\n" : "    ],\n");
}

// Produces an object with a commands array followed by a descriptions array, both spread over
// indented lines.
QString atCommandText() {
    QStringList commands;
    QStringList descriptions;
    for (const AtCommand& row : kAtCommands) {
        commands << QString::fromUtf8(row.command);
        descriptions << QString::fromUtf8(row.description);
    }
    return "{\n" + jsonArrayMember("commands", commands, false) +
           jsonArrayMember("descriptions", descriptions, true) + "}\n";
}

} // namespace

SettingManager& SettingManager::instance() {
    // A function-local static: built once, on the first call, and shared by every later call; the
    // lambda chooses the folders only then.
    static SettingManager store = [] {
        if (!g_instanceBaseDir.isEmpty())
            return SettingManager(g_instanceBaseDir + "/config", g_instanceBaseDir);
        const AppFolders folders = appFolders();
        // The user's folders may not exist yet; beside the program only the last level is made.
        if (!folders.besideProgram)
            QDir().mkpath(folders.configDir);
        return SettingManager(folders.configDir, folders.dataDir);
    }();
    // Lives until exit, when its settings object writes whatever is still pending.
    return store;
}

void SettingManager::setInstanceBaseDir(const QString& baseDir) {
    g_instanceBaseDir = baseDir;
}

// Delegates with config in baseDir/config and data in baseDir itself.
SettingManager::SettingManager(const QString& baseDir) : SettingManager(baseDir + "/config", baseDir) {}

SettingManager::SettingManager(const QString& configDir, const QString& dataDir)
    : m_configDir(configDir), m_dataDir(dataDir) {
    // mkdir makes only the last level, so the parent of configDir must already exist; instance()
    // makes the whole path first for the user's folders.
    if (!QDir(m_configDir).exists()) {
        QDir().mkdir(m_configDir);
    }
    // Points the process-wide system-scope INI location at this config directory, which affects
    // every QSettings in the process that uses that scope.
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, m_configDir);
    const QString iniPath = m_configDir + "/config.ini";
    // Decided before the QSettings object exists and before the version write below, which leads
    // to config.ini being written.
    const bool firstRun = !QFileInfo::exists(iniPath);
    m_settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
    // The version of the program that last ran on this configuration, the one 关于 shows.
    setValue("version", "number", QString::fromLatin1(kAppVersion));

    // On later runs existing settings are kept and only the per-directory check runs; the return
    // skips the first-run defaults.
    if (!firstRun) {
        // A directory the user removed comes back with its default file; a removed file in a
        // kept directory stays removed.
        const struct {
            const char* subdir;
            DefaultFile file;
        } subdirs[] = {{"/update", DefaultFile::UpdateScript},
                       {"/AhrsGroup", DefaultFile::AhrsGroup},
                       {"/SerialAssistantGroup", DefaultFile::SerialAssistant}};
        for (const auto& entry : subdirs) {
            if (!QDir(m_configDir + entry.subdir).exists()) {
                createDefaultFile(entry.file);
            }
        }
        return;
    }

    // First run only: baud index 0, all three helper files, and the executable name taken from the
    // application name plus ".exe".
    setValue("port", "baudIndex", 0);
    createDefaultFile(DefaultFile::UpdateScript);
    createDefaultFile(DefaultFile::AhrsGroup);
    createDefaultFile(DefaultFile::SerialAssistant);
    const QString exeName = QCoreApplication::applicationName() + ".exe";
    setValue("exe_info", "exe_name", exeName);
    LOG_DEBUG() << "info app name:" << exeName;
}

SettingManager::~SettingManager() = default;

bool SettingManager::createDefaultFile(DefaultFile which) {
    // Each kind maps to its own path getter; the file's folder is made first, so a removed
    // directory is recreated here.
    const QString path = which == DefaultFile::UpdateScript ? updateVbsFile()
                         : which == DefaultFile::AhrsGroup  ? ahrsGroupFile()
                                                            : serialAssistantFile();
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // On failure no path is recorded, so the setting keeps whatever it held before.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qDebug() << "Failed to open file for writing";
        return false;
    }
    // Each successful write also stores the file's path in the settings, so callers read it back
    // through the matching getter.
    switch (which) {
    case DefaultFile::UpdateScript:
        file.write(kUpdateScript);
        file.close();
        setUpdateVbsPath(path);
        break;
    case DefaultFile::AhrsGroup:
        file.write(kAhrsGroupConfig);
        file.close();
        setAhrsGroupPath(path);
        break;
    case DefaultFile::SerialAssistant: {
        QTextStream out(&file);
        // The AT command file is encoded as GBK through QTextStream, while the other two are
        // written as raw bytes; the Text open mode turns each newline into the platform's line
        // ending for all three.
        out.setCodec("gbk");
        out << atCommandText();
        out.flush();
        file.close();
        setSerialAssistantPath(path);
        break;
    }
    }
    return true;
}

// Stores the three default paths in the settings without touching the files themselves.
void SettingManager::recordDefaultFilePaths() {
    setUpdateVbsPath(updateVbsFile());
    setAhrsGroupPath(ahrsGroupFile());
    setSerialAssistantPath(serialAssistantFile());
}

bool SettingManager::writeUpdateScript() {
    return createDefaultFile(DefaultFile::UpdateScript);
}

QVariant SettingManager::value(const QString& group, const QString& key) const {
    // beginGroup and endGroup change state on the one shared QSettings, so the lock keeps two
    // threads from reading or writing under each other's group.
    QMutexLocker lock(&m_mutex);
    m_settings->beginGroup(group);
    const QVariant result = m_settings->value(key);
    m_settings->endGroup();
    return result;
}

void SettingManager::setValue(const QString& group, const QString& key, const QVariant& value) {
    QMutexLocker lock(&m_mutex);
    m_settings->beginGroup(group);
    m_settings->setValue(key, value);
    m_settings->endGroup();
}

// Writes pending changes to config.ini under the same lock as value and setValue.
void SettingManager::sync() {
    QMutexLocker lock(&m_mutex);
    m_settings->sync();
}

int SettingManager::baudIndex() const {
    return value("port", "baudIndex").toInt();
}
QString SettingManager::lastPort() const {
    return value("port", "lastPort").toString();
}
QString SettingManager::ahrsDataSavePath() const {
    return value("file_history_path", "ahrs_data_save_path").toString();
}
QString SettingManager::firmwareFilePath() const {
    return value("file_history_path", "firmware_file_path").toString();
}
QString SettingManager::paramTableConfigPath() const {
    return value("file_history_path", "param_table_config_path").toString();
}
QString SettingManager::preCrcPath() const {
    return value("upgrade", "pre_crc_path").toString();
}
QString SettingManager::preCryptPath() const {
    return value("upgrade", "pre_crypt_path").toString();
}
QString SettingManager::firmwareKeyHex() const {
    return value("upgrade", "firmwareKey").toString();
}
QString SettingManager::preSaveCryptPath() const {
    return value("upgrade", "pre_save_crypt_path").toString();
}
QString SettingManager::serialAssistantPath() const {
    return value("serialAssistantGroup", "serialAssistantGroup").toString();
}
QString SettingManager::updateVbsPath() const {
    // Returned with every slash turned into a backslash, whatever form was stored.
    return value("version", "updateVbsPath").toString().replace('/', '\\');
}
QString SettingManager::canPlugin() const {
    return value("can", "plugin").toString().trimmed();
}
QStringList SettingManager::extraPorts() const {
    // The INI reader already splits an unquoted comma list; a single path comes as one string.
    QStringList paths;
    // Blank entries are dropped and the rest trimmed; a missing key gives an empty list.
    for (const QString& path : value("port", "extraPorts").toStringList()) {
        if (!path.trimmed().isEmpty()) {
            paths << path.trimmed();
        }
    }
    return paths;
}

QStringList SettingManager::updateServers() const {
    QStringList servers;
    for (const QString& server : value("update", "servers").toStringList()) {
        if (!server.trimmed().isEmpty()) {
            servers << server.trimmed();
        }
    }
    return servers;
}
QString SettingManager::updateUser() const {
    const QString user = value("update", "user").toString();
    return user.isEmpty() ? QStringLiteral("Veltrano-Logger") : user;
}
QString SettingManager::updatePassword() const {
    const QString password = value("update", "password").toString();
    return password.isEmpty() ? QStringLiteral("4817305926") : password;
}

QString SettingManager::updatePublicKey() const {
    // The built-in key is used only when the setting is absent; a stored empty value yields an
    // empty key.
    const QVariant key = value("update", "publicKey");
    return (key.isValid() ? key.toString() : QString::fromLatin1(kBuiltInUpdatePublicKey)).trimmed();
}
bool SettingManager::updateAllowUnsigned() const {
    // Only the text true, in any letter case, enables it; anything else, a missing key included,
    // reads as false. setUpdateAllowUnsigned stores the same words as text.
    return value("update", "allowUnsigned").toString().trimmed().compare("true", Qt::CaseInsensitive) == 0;
}
QString SettingManager::updateCaFile() const {
    return value("update", "caFile").toString().trimmed();
}
QString SettingManager::updateChannel() const {
    const QString channel = value("update", "channel").toString().trimmed();
    // A blank or missing channel reads as stable.
    return channel.isEmpty() ? QStringLiteral("stable") : channel;
}
QByteArray SettingManager::mainWindowGeometry() const {
    return value("window", "geometry").toByteArray();
}

QString SettingManager::language() const {
    const QString language = value("ui", "language").toString().trimmed();
    // Any value other than en, a missing one included, reads as zh_CN.
    return language == QLatin1String("en") ? language : QStringLiteral("zh_CN");
}
QString SettingManager::recipePath() const {
    return value("file_history_path", "recipe_path").toString();
}
QString SettingManager::exportPath() const {
    return value("file_history_path", "export_path").toString();
}
QString SettingManager::stationRecipe() const {
    return value("station", "recipe").toString();
}
QStringList SettingManager::stationLinks() const {
    return value("station", "links").toStringList();
}
QString SettingManager::stationOperator() const {
    return value("station", "operator").toString();
}

void SettingManager::setLastPort(const QString& portName) {
    setValue("port", "lastPort", portName);
}
void SettingManager::setBaudIndex(int index) {
    setValue("port", "baudIndex", index);
}
void SettingManager::setAhrsDataSavePath(const QString& path) {
    setValue("file_history_path", "ahrs_data_save_path", path);
}
void SettingManager::setPreCrcPath(const QString& path) {
    setValue("upgrade", "pre_crc_path", path);
}
void SettingManager::setPreCryptPath(const QString& path) {
    setValue("upgrade", "pre_crypt_path", path);
}
void SettingManager::setPreSaveCryptPath(const QString& path) {
    setValue("upgrade", "pre_save_crypt_path", path);
}
void SettingManager::setFirmwareFilePath(const QString& path) {
    setValue("file_history_path", "firmware_file_path", path);
}
void SettingManager::setParamTableConfigPath(const QString& path) {
    setValue("file_history_path", "param_table_config_path", path);
}
void SettingManager::setRecipePath(const QString& path) {
    setValue("file_history_path", "recipe_path", path);
}
void SettingManager::setExportPath(const QString& path) {
    setValue("file_history_path", "export_path", path);
}
void SettingManager::setStationRecipe(const QString& path) {
    setValue("station", "recipe", path);
}
void SettingManager::setStationLinks(const QStringList& links) {
    setValue("station", "links", links);
}
void SettingManager::setStationOperator(const QString& name) {
    setValue("station", "operator", name);
}
void SettingManager::setUpdateVbsPath(const QString& path) {
    setValue("version", "updateVbsPath", path);
}
void SettingManager::setAhrsGroupPath(const QString& path) {
    setValue("ahrsGroup", "ahrsGroupPath", path);
}
void SettingManager::setSerialAssistantPath(const QString& path) {
    setValue("serialAssistantGroup", "serialAssistantGroup", path);
}
void SettingManager::setUpdateServers(const QStringList& servers) {
    setValue("update", "servers", servers);
}

void SettingManager::setUpdatePublicKey(const QString& base64) {
    setValue("update", "publicKey", base64);
}
void SettingManager::setUpdateAllowUnsigned(bool allow) {
    setValue("update", "allowUnsigned", allow ? "true" : "false");
}
void SettingManager::setUpdateCaFile(const QString& path) {
    setValue("update", "caFile", path);
}
void SettingManager::setMainWindowGeometry(const QByteArray& geometry) {
    setValue("window", "geometry", geometry);
}
void SettingManager::setLanguage(const QString& language) {
    setValue("ui", "language", language);
}

void SettingManager::setFirmwareKeyHex(const QString& hex) {
    setValue("upgrade", "firmwareKey", hex);
}
