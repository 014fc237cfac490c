#include "core/metatypes.h"
#include "app/startup.h"
#include "app/threadpool.h"
#include "core/displayrecord.h"
#include "core/log.h"
#include "core/settingmanager.h"
#include "platform/crashhandler.h"
#include "platform/privilege.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QScreen>
#include <QTextCodec>

namespace {
const QSize kDesignedWindowSize(1189, 762);
}

int main(int argc, char* argv[]) {
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    if (!enableDebugPrivilege()) {
        return -1;
    }
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QApplication app(argc, argv);

    // The log goes under the working directory; configuration and dumps stay beside the program.
    startLogging(QDir::currentPath() + "/log/");
    registerMetaTypes();
    installCrashHandler("crashes");
    applySkin();
    SettingManager::instance().recordDefaultFilePaths();
    DisplayRecord::instance();
    ThreadPool::instance();

    QMainWindow window;
    window.setWindowTitle("DAZIrarav");
    window.resize(kDesignedWindowSize);
    window.setGeometry(placeWindow(window.screen()->geometry().size(), window.size()));
    window.show();

    const int exitCode = app.exec();
    stopLogging();
    return exitCode;
}
