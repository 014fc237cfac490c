#include "commonfunctions.h"

#include "appstate.h"
#include "log.h"

#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>
#include <QTimer>
#include <cstdlib>
#include <spdlog/spdlog.h>

namespace CommonFunctions {

void delayMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void exitIfAppClosing() {
    constexpr int kQuitExitCode = 10;
    if (!g_appClosing)
        return;
    LOG_INFO() << "强制退出";
    spdlog::default_logger_raw()->flush();
    std::_Exit(kQuitExitCode);
}

bool writeCsvRows(QFile& file, const QList<QStringList>& rows) {
    if (file.fileName().isEmpty()) {
        qDebug() << "请选择文件的路径";
        return false;
    }
    if (!file.isOpen() && !file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qDebug().noquote() << "Failed to open file for writing:" << file.errorString();
        return false;
    }
    QTextStream out(&file);
    out.setCodec("GBK");
    for (const QStringList& row : rows) {
        out << row.join(',') << '\n';
    }
    out.flush();
    return true;
}

} // namespace CommonFunctions
