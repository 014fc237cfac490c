// The whole window for a long session: the main window on the offscreen platform, connected
// through its own serial panel to module-sim streaming at 1000 Hz, the AHRS page recording, and
// every page shown in turn every few seconds. Every 30 s the resident memory and the GUI and
// link threads' CPU are sampled; at the end the recording is decoded and compared with the
// simulator's sent log. Arguments: duration in seconds (default 600), seconds per page
// (default 3), a directory for a screenshot of each page in the first round (default none).

#include "app/mainwindow.h"
#include "app/openserialwidget.h"
#include "app/startup.h"
#include "core/log.h"
#include "core/metatypes.h"
#include "core/recorddecoder.h"
#include "core/settingmanager.h"
#include "link/modulelink.h"
#include "link/serialportmanager.h"
#include "soakprobe.h"
#include "widgets/userprompts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <time.h>

namespace {

constexpr int kSampleSeconds = 30;
constexpr long kResidentLimitKiB = 150 * 1024;

// The file chooser names the recording; every question is answered Yes, every box noted.
class SoakPrompts : public UserPrompts {
public:
    explicit SoakPrompts(QString recording) : m_recording(std::move(recording)) { install(this); }
    ~SoakPrompts() override { install(nullptr); }

    QMessageBox::StandardButton showMessage(QWidget*, QMessageBox::Icon, const QString& title,
                                            const QString& text, QMessageBox::StandardButtons,
                                            QMessageBox::StandardButton) override {
        std::printf("  box: %s: %s\n", qPrintable(title), qPrintable(text));
        return QMessageBox::Yes;
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return m_recording;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return QString();
    }
    QString existingDirectory(QWidget*, const QString&, const QString&) override { return QString(); }

private:
    const QString m_recording;
};

// What the program holds from the allocator (small blocks in use plus large mapped ones), beside
// the resident size: growth here is the program's, growth only in the resident size is pages
// the allocator keeps or files mapped (fonts) being touched.
long heapInUseKiB() {
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

double guiThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void runEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool runEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < timeoutMs)
        runEventsFor(10);
    return done();
}

// The page entries of the pages menu in menu order, sub-pages included.
QList<QAction*> pageActions(const MainWindow& window) {
    QList<QAction*> pages;
    const auto* button = window.findChild<QToolButton*>("toolButtonMuti");
    for (QAction* entry : button->menu()->actions()) {
        if (entry->menu())
            pages += entry->menu()->actions();
        else
            pages << entry;
    }
    return pages;
}

void press(QWidget* widget) {
    const QPoint centre = widget->rect().center();
    QMouseEvent event(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(10, atoi(argv[1])) : 600;
    const int pageSeconds = argc > 2 ? qMax(1, atoi(argv[2])) : 3;
    const QString shots = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    // As the program starts, with its settings and log in a directory of their own.
    QTemporaryDir dir;
    SettingManager::setInstanceBaseDir(dir.path());
    startLogging(dir.filePath("log/"));
    registerMetaTypes();
    applySkin();
    const QString sentLog = dir.filePath("sent.log");
    const QString recording = dir.filePath("soak.dat");
    SoakPrompts prompts(recording);

    QProcess sim;
    sim.start(QCoreApplication::applicationDirPath() + "/module-sim",
              {"--serial", "--rate", "1000", "--sent-log", sentLog});
    if (!sim.waitForReadyRead(10000)) {
        std::fprintf(stderr, "module-sim did not start\n");
        return 1;
    }
    const QString pty = QString::fromUtf8(sim.readLine()).trimmed().section(' ', 1);
    SerialPortManager::instance()->setExtraPorts({pty});

    MainWindow window;
    window.initialise();
    if (!runEventsUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 5000)) {
        std::fprintf(stderr, "the window was not exposed\n");
        return 1;
    }
    // The ports are listed once the window is on screen.
    auto* panel = window.findChild<OpenSerialWidget*>();
    if (!runEventsUntil([&] { return panel->portBox()->findText(pty + " # ") >= 0; }, 5000)) {
        std::fprintf(stderr, "the serial panel did not list %s\n", qPrintable(pty));
        return 1;
    }
    panel->portBox()->setCurrentIndex(panel->portBox()->findText(pty + " # "));
    panel->baudBox()->setCurrentText("2000000");
    panel->connectButton()->click();
    const auto connected = [panel] { return panel->connectButton()->property("isConnected").toBool(); };
    if (!runEventsUntil([&] { return connected() && panel->link().context()->dataSeen; }, 10000)) {
        std::fprintf(stderr, "the serial panel did not connect to %s\n", qPrintable(pty));
        return 1;
    }
    // The AHRS page is the first one shown; its record icon starts the recording.
    press(window.findChild<QLabel*>("label_record"));
    if (!SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main)) {
        std::fprintf(stderr, "the recording did not start\n");
        return 1;
    }

    const QList<QAction*> pages = pageActions(window);
    const QString linkThread = SoakProbe::threadStatPath(QCoreApplication::applicationPid(), "LinkWorker");
    std::printf("window soak: 1000 Hz, recording, %d pages shown in turn for %d s each, %d s\n",
                int(pages.size()), pageSeconds, seconds);
    std::printf("  time  resident  heap in use  GUI thread CPU s/s  link thread CPU s/s\n");
    long firstMinute = 0, peak = 0, last = 0;
    const double guiStart = guiThreadCpuSeconds();
    const double linkStart = SoakProbe::statCpuSeconds(linkThread);
    double guiLast = guiStart, linkLast = linkStart;
    qint64 lastSampleAt = 0;
    QElapsedTimer clock;
    clock.start();
    int shown = 0;
    while (clock.elapsed() < seconds * 1000LL) {
        QAction* page = pages[shown % pages.size()];
        page->trigger();
        runEventsFor(pageSeconds * 1000);
        if (!shots.isEmpty() && shown < pages.size())
            window.grab().save(
                QStringLiteral("%1/page%2.png").arg(shots).arg(shown, 2, 10, QLatin1Char('0')));
        ++shown;
        const qint64 at = clock.elapsed();
        if (at - lastSampleAt < kSampleSeconds * 1000)
            continue;
        last = SoakProbe::residentKiB(QCoreApplication::applicationPid());
        peak = qMax(peak, last);
        if (firstMinute == 0 && at >= 60000)
            firstMinute = last;
        const double gui = guiThreadCpuSeconds(), link = SoakProbe::statCpuSeconds(linkThread);
        std::printf("  %4lld s  %6ld KiB  %6ld KiB  %.4f  %.4f\n", at / 1000, last, heapInUseKiB(),
                    (gui - guiLast) * 1000 / (at - lastSampleAt),
                    (link - linkLast) * 1000 / (at - lastSampleAt));
        std::fflush(stdout);
        guiLast = gui;
        linkLast = link;
        lastSampleAt = at;
    }
    const double streamSeconds = clock.elapsed() / 1000.0;
    last = SoakProbe::residentKiB(QCoreApplication::applicationPid());
    peak = qMax(peak, last);
    const int connectedAtEnd = connected();

    // The record icon again (confirmed) ends the recording; then the link closes.
    press(window.findChild<QLabel*>("label_record"));
    panel->connectButton()->click();
    runEventsUntil([&] { return !connected(); }, 10000);
    sim.terminate(); // the simulator ends its sent log as it stops
    sim.waitForFinished(10000);

    std::printf("pages shown: %d; link connected at the end: %s\n", shown, connectedAtEnd ? "yes" : "NO");
    std::printf("GUI thread CPU: %.4f s per s; link thread CPU: %.4f s per s%s\n",
                (guiThreadCpuSeconds() - guiStart) / streamSeconds,
                (linkLast - linkStart) * 1000 / qMax<qint64>(1, lastSampleAt),
                linkThread.isEmpty() ? " (the link thread was not found by name)" : "");
    std::printf(
        "resident memory: %ld KiB after the first minute, %ld KiB at the end, growth %ld KiB, peak %ld KiB "
        "(limit %ld KiB: %s)\n",
        firstMinute, last, last - firstMinute, peak, kResidentLimitKiB,
        peak <= kResidentLimitKiB ? "kept" : "EXCEEDED");

    const std::atomic<bool> stop{false};
    const DecodeOutcome decoded = decodeRecordedFile(recording, dir.path(), RecordDecoder::Ahrs, stop);
    std::printf("recording: %lld bytes, decoded %u frames, %u rejected\n", QFileInfo(recording).size(),
                decoded.okCount, decoded.errorCount);
    const SoakProbe::Delivery delivery =
        SoakProbe::compare(SoakProbe::readSentLog(sentLog), SoakProbe::firstColumnStamps(decoded.outputPath));
    SoakProbe::printDelivery(delivery);
    stopLogging();
    return delivery.exact() && peak <= kResidentLimitKiB && connectedAtEnd ? 0 : 1;
}
