#include "app/mainwindow.h"
#include "app/startup.h"
#include "core/appfolders.h"
#include "core/displayrecord.h"
#include "core/log.h"
#include "core/metatypes.h"
#include "core/settingmanager.h"
#include "link/canadapter.h"
#include "link/serialportmanager.h"
#include "platform/crashhandler.h"
#include "platform/fontpreload.h"
#include "platform/privilege.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTextCodec>
#include <cstdio>

int main(int argc, char* argv[]) {
    // Answered before anything needs a display, so they work on any terminal.
    const QString answer = commandLineAnswer(argc, argv);
    if (!answer.isEmpty()) {
        std::fputs(answer.toLocal8Bit().constData(), stdout);
        return 0;
    }
    // The font configuration is read while the application connects to the window system.
    FontPreload fonts;
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // No page hosts a GL widget: with this the window's first show does not load the GL driver
    // stack (Mesa and its LLVM on Linux), which held up the first paint by a few hundred ms.
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    if (!enableDebugPrivilege()) {
        return -1;
    }
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QApplication app(argc, argv);

    // Beside the program the log goes under the working directory, configuration and dumps
    // beside the executable; an installed program uses the user's folders.
    const AppFolders folders = appFolders();
    startLogging(folders.logDir);
    registerMetaTypes();
    installCrashHandler(folders.crashDir);
    applySkin();
    SettingManager& settings = SettingManager::instance();
    if (!applyLanguage(settings.language())) {
        LOG_WARN() << "no translation for" << settings.language() << "(Qt's: qttranslations5-l10n)";
    }
    settings.recordDefaultFilePaths();
    // Which CAN backend and which extra serial ports (a simulator's) the panels offer.
    if (!settings.canPlugin().isEmpty())
        pcan::setPlugin(settings.canPlugin());
    SerialPortManager::instance()->setExtraPorts(settings.extraPorts());
    DisplayRecord::instance();

    fonts.wait();
    MainWindow window;
    window.setGeometry(placeWindow(window.screen()->geometry().size(), window.size()));
    window.restoreRememberedGeometry();
    window.initialise();
    window.show();

    const int exitCode = app.exec();
    stopLogging();
    return exitCode;
}
