// Start to first paint of the window: starts the program in a fresh working directory on an X
// server (Xvfb when there is no display: the bench runs itself under xvfb-run) and watches the
// middle of the screen, which the window covers, until its pixels change; best and median of
// five starts, beside another build's program when one is named. Warm: one start first fills
// the caches.
// usage: bench_startup [--before PATH_TO_OTHER_DAZIrarav] [--runs N]

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QImage middleOfScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    return screen->grabWindow(0, area.center().x() - 8, area.center().y() - 8, 16, 16).toImage();
}

// Milliseconds from starting the program to its first frame on screen; -1 when none came.
double startToFirstPaint(const QString& program) {
    QTemporaryDir cwd;
    const QImage before = middleOfScreen();
    QProcess process;
    process.setWorkingDirectory(cwd.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    double ms = -1;
    while (clock.elapsed() < 20000 && process.state() != QProcess::NotRunning) {
        if (middleOfScreen() != before) {
            ms = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
        QThread::usleep(500);
    }
    process.kill();
    process.waitForFinished(5000);
    // The screen is back to its empty self before the next start.
    QElapsedTimer gone;
    gone.start();
    while (gone.elapsed() < 2000 && middleOfScreen() != before)
        QThread::msleep(5);
    return ms;
}

void report(const char* name, const QString& program, int runs) {
    startToFirstPaint(program); // warm
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(startToFirstPaint(program));
    std::sort(times.begin(), times.end());
    std::printf("%-10s start to first paint: best %.0f ms (goal <= 300 ms), median %.0f ms, worst %.0f ms\n",
                name, times.front(), times[times.size() / 2], times.back());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // An X server of our own, as the window would have on a desk.
        QStringList args{"-a", "-s", "-screen 0 1920x1080x24", QString::fromLocal8Bit(argv[0])};
        for (int i = 1; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return QProcess::execute("xvfb-run", args);
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString before;
    int runs = 5;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--before")
            before = args[++i];
        else if (args[i] == "--runs")
            runs = args[++i].toInt();
    }
    if (!before.isEmpty())
        report("before", before, runs);
    report("this build", QCoreApplication::applicationDirPath() + "/DAZIrarav", runs);
    return 0;
}
