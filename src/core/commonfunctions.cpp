/*
 * Implements the shared Qt-Core helpers. They cover waits in a nested event loop, a polling loop
 * that bounds command sequences by deadline, abort and step budget, and writers for CSV rows and
 * whole files.
 */
#include "commonfunctions.h"

#include "applifetime.h"
#include "log.h"

#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <cstdlib>
#include <spdlog/spdlog.h>

namespace CommonFunctions {

bool delayMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    return loop.exec() != -1; // -1: the thread's event loop was told to quit
}

void exitIfAppClosing() {
    constexpr int kQuitExitCode = 10;
    if (!AppLifetime::instance().isClosing())
        return;
    LOG_INFO() << "强制退出";
    // std::_Exit skips destructors and atexit handlers, so the log must be flushed by hand or its
    // buffered lines are lost.
    spdlog::default_logger_raw()->flush();
    std::_Exit(kQuitExitCode);
}

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

WaitEnd waitUntil(const BoundedWait& wait, int& steps) {
    // Both conditions are checked before every step. A wait already met or past its deadline
    // therefore runs no step at all.
    while (nowMs() < wait.deadlineMs && !wait.met()) {
        exitIfAppClosing();
        if (wait.aborted && wait.aborted())
            return WaitEnd::Aborted;
        // A thread told to quit cannot wait any more: the wait ends as called off.
        if (wait.pauseMs > 0 && !delayMs(wait.pauseMs))
            return WaitEnd::Aborted;
        if (wait.step)
            wait.step();
        // The count is compared after the step. With maxSteps 3, a fourth step still runs before
        // GaveUp is returned.
        if (++steps > wait.maxSteps)
            return WaitEnd::GaveUp;
    }
    // A final check lets a condition met by the last step count as Met rather than DeadlinePassed.
    return wait.met() ? WaitEnd::Met : WaitEnd::DeadlinePassed;
}

WaitEnd waitUntil(const BoundedWait& wait) {
    int steps = 0;
    return waitUntil(wait, steps);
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
    // Rows are encoded in GBK rather than in the stream's default codec.
    out.setCodec("GBK");
    for (const QStringList& row : rows) {
        out << row.join(',') << '\n';
    }
    out.flush();
    return true;
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error) {
    const QFileInfo info(path);
    // A path that exists but is no regular file is written directly, because QSaveFile's rename on
    // commit would replace it.
    if (info.exists() && !info.isFile()) {
        QFile device(path);
        if (device.open(QIODevice::WriteOnly) && device.write(bytes) == bytes.size() && device.flush())
            return true;
        *error = device.errorString();
        return false;
    }
    // QSaveFile writes to a temporary file and renames it only on commit. A failed write leaves
    // the old file unchanged.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *error = file.errorString();
    return false;
}

} // namespace CommonFunctions
