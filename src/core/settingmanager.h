#pragma once

// What survives a restart: config.ini in the configuration directory beside the executable,
// plus the three default files the program creates there itself.

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

class SettingManager {
public:
    // The process-wide store in the program's configuration folder (appFolders: beside the
    // executable, or the user's), or in <base>/config for the base directory given to
    // setInstanceBaseDir before the first call. Created on first use, never destroyed.
    static SettingManager& instance();
    // Chooses the base directory of the process-wide store; only effective before instance().
    static void setInstanceBaseDir(const QString& baseDir);

    // A store on <baseDir>/config; creates the directory, config.ini and the default files
    // when they are missing.
    explicit SettingManager(const QString& baseDir);
    ~SettingManager();
    SettingManager(const SettingManager&) = delete;
    SettingManager& operator=(const SettingManager&) = delete;

    QString configDir() const { return m_configDir; }
    // Where the program keeps what it writes besides settings (parameter backups): the base
    // directory, or the user's data folder.
    QString dataDir() const { return m_dataDir; }
    QString updateVbsFile() const { return m_configDir + "/update/update.vbs"; }
    QString ahrsGroupFile() const { return m_configDir + "/AhrsGroup/config.json"; }
    QString serialAssistantFile() const { return m_configDir + "/SerialAssistantGroup/at_command.json"; }

    // Points the three path keys at the default files of this installation, whatever they held.
    void recordDefaultFilePaths();
    // Writes the program's own launcher script to updateVbsFile() (whatever an older version
    // left there) and points the path key at it; false when it cannot be written.
    bool writeUpdateScript();

    int baudIndex() const;
    // The serial port the panel opened last (port/lastPort), selected again at start.
    QString lastPort() const;
    QString ahrsDataSavePath() const;
    QString firmwareFilePath() const;
    QString paramTableConfigPath() const;
    QString preCrcPath() const;
    QString preCryptPath() const;
    QString preSaveCryptPath() const;
    QString serialAssistantPath() const;
    // With backslashes, ready for the Windows script host.
    QString updateVbsPath() const;
    // The SerialBus plugin behind the CAN channels (can/plugin); empty unless set, when the CAN
    // layer keeps the platform's default.
    QString canPlugin() const;
    // Paths that count as serial ports besides the system's (port/extraPorts, comma-separated),
    // such as a simulator's pseudo-terminal.
    QStringList extraPorts() const;
    // The software update's servers (update/servers, comma-separated "host" or "host:port",
    // the local-network server first; none unless set) and its account (update/user,
    // update/password). Never logged or shown: the account opens the maker's server.
    QStringList updateServers() const;
    QString updateUser() const;
    QString updatePassword() const;
    // The publisher's Ed25519 public key (update/publicKey, base64 of the raw 32 bytes); the key
    // built in with DAZI_UPDATE_PUBLIC_KEY unless set, else empty. With a key, only offers signed
    // by it are taken; without one, none is.
    QString updatePublicKey() const;
    // Whether unsigned offers may be installed when no key is set (update/allowUnsigned, for a
    // test bench; false unless set).
    bool updateAllowUnsigned() const;
    // A PEM file of certificate authorities trusted beside the system's for https:// update
    // servers (update/caFile); empty unless set.
    QString updateCaFile() const;
    // The release channel whose offers are taken (update/channel); "stable" unless set.
    QString updateChannel() const;
    // The main window's geometry as QWidget::saveGeometry() gave it (window/geometry); empty
    // before the first close.
    QByteArray mainWindowGeometry() const;
    // The firmware key as 64 hexadecimal digits (upgrade/firmwareKey); empty when not set.
    QString firmwareKeyHex() const;
    // The window's language (ui/language): "zh_CN" unless set to one the program speaks ("en").
    QString language() const;
    // Folders the file choosers last used for station recipes and for exported reports and
    // tables (file_history_path/recipe_path, export_path); empty before the first use.
    QString recipePath() const;
    QString exportPath() const;
    // The station page's setup as the operator left it (station/recipe, links, operator).
    QString stationRecipe() const;
    QStringList stationLinks() const;
    QString stationOperator() const;

    void setBaudIndex(int index);
    void setLastPort(const QString& portName);
    void setAhrsDataSavePath(const QString& path);
    void setPreCrcPath(const QString& path);
    void setPreCryptPath(const QString& path);
    void setPreSaveCryptPath(const QString& path);
    void setFirmwareFilePath(const QString& path);
    void setParamTableConfigPath(const QString& path);
    void setUpdateVbsPath(const QString& path);
    void setAhrsGroupPath(const QString& path);
    void setSerialAssistantPath(const QString& path);
    void setUpdateServers(const QStringList& servers);
    void setUpdatePublicKey(const QString& base64);
    void setUpdateAllowUnsigned(bool allow);
    void setUpdateCaFile(const QString& path);
    void setMainWindowGeometry(const QByteArray& geometry);
    void setLanguage(const QString& language);
    void setFirmwareKeyHex(const QString& hex);
    void setRecipePath(const QString& path);
    void setExportPath(const QString& path);
    void setStationRecipe(const QString& path);
    void setStationLinks(const QStringList& links);
    void setStationOperator(const QString& name);

    // Writes pending changes to config.ini now instead of in the background.
    void sync();

private:
    SettingManager(const QString& configDir, const QString& dataDir);

    enum class DefaultFile { UpdateScript, AhrsGroup, SerialAssistant };

    QVariant value(const QString& group, const QString& key) const;
    void setValue(const QString& group, const QString& key, const QVariant& value);
    bool createDefaultFile(DefaultFile which);

    QString m_configDir;
    QString m_dataDir;
    // Worker threads read settings while the GUI thread writes them; a group opened by one
    // must not be seen by another.
    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};
