// The 33-IMU data page and the pedestrian navigation page, shown on the offscreen platform.
// The array page is fed array records at 100 Hz and at 1000 Hz, sent from a thread of their
// own as the link worker sends them, and the GUI thread's CPU seconds per second of stream are
// printed. The pedestrian page is fed one hour of a walk at 100 Hz (360 000 records) as fast
// as the GUI thread takes them, with events processed between bursts as the window would;
// then one full redraw of the track is timed and the memory the process holds is printed.
// Arguments: seconds per array run (default 5), runs per figure, the best one kept (default 4).

#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "link/recvdatahandlemanager.h"
#include "livepagedriver.h"
#include "pages/imu33/imu33datawidget.h"
#include "pages/pedestrian/peoplenavmainwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cmath>
#include <cstdio>
#include <memory>
#include <qcustomplot.h>

namespace {

// Resident memory of the process in MiB.
double residentMiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

AhrsArrayData arrayAt(quint64 sample, int rateHz) {
    const double t = double(sample) / rateHz;
    AhrsArrayData d;
    d.head = quint32(sample * 1000000u / quint64(rateHz));
    for (int u = 0; u < AhrsArrayData::kUnits; ++u) {
        ArrayImuUnit& unit = d.units[u];
        unit.accX = float(0.1 * std::sin(3 * t + u));
        unit.accY = float(0.1 * std::cos(3 * t + u));
        unit.accZ = 1.0f;
        unit.gyroX = float(15 * std::cos(0.5 * t));
        unit.gyroY = float(6 * std::cos(0.3 * t));
        unit.gyroZ = 36.0f;
        unit.temperature = float(25 + 0.01 * t);
    }
    d.tail = quint32(sample);
    return d;
}

// A walk round a 10 m block at 1.25 m/s, as the module simulator walks. With drift each lap lies
// a little further east, as a real dead-reckoning track wanders, so later laps do not retrace
// the first one.
PeopleNavPayload walkAt(quint64 sample, int rateHz, double driftPerLap) {
    const double t = double(sample) / rateHz;
    const double lapSeconds = 32;
    const double along = std::fmod(t, lapSeconds) * 1.25;
    const int side = int(along / 10) % 4;
    const double s = along - side * 10;
    const double corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const double directions[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const double drift = driftPerLap * std::floor(t / lapSeconds);
    PeopleNavPayload p;
    p.timeMs = quint32(sample * 1000 / quint64(rateHz));
    p.pos[0] = float(corners[side][0] + directions[side][0] * s + drift);
    p.pos[1] = float(corners[side][1] + directions[side][1] * s);
    p.acc[2] = 1;
    p.temperature = 25;
    return p;
}

bool arrayPage(int seconds, int repeats) {
    const auto figures = LivePageDriver::measureRates(
        "Imu33DataWidget", [] { return std::make_unique<Imu33DataWidget>(); }, PageMessage::ArrayRecord,
        arrayAt, seconds, repeats);
    return LivePageDriver::withinGoal("Imu33DataWidget", figures);
}

bool pedestrianPage(double driftPerLap) {
    constexpr int kRate = 100;
    constexpr quint64 kRecords = quint64(kRate) * 3600;
    constexpr quint64 kBurst = 100; // a second of records between event-loop passes
    const double memoryBefore = residentMiB();
    PeopleNavMainWidget page;
    page.show();
    if (!LivePageDriver::waitExposed(page))
        std::fprintf(stderr, "PeopleNavMainWidget was not exposed\n");
    auto* hub = RecvDataHandleManager::instance();
    QElapsedTimer fed;
    fed.start();
    const double cpuBefore = LivePageDriver::threadCpuSeconds();
    for (quint64 n = 0; n < kRecords; ++n) {
        Q_EMIT hub->SignalSendMessageToPage(PageMessage::PedestrianRecord,
                                            QVariant::fromValue(walkAt(n, kRate, driftPerLap)), QVariant());
        if (n % kBurst == kBurst - 1)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const double cpu = LivePageDriver::threadCpuSeconds() - cpuBefore;
    std::printf("PeopleNavMainWidget, drift %.2f m a lap: one hour at %d Hz taken in %.1f s (%.1f CPU s, "
                "goal <= 5)\n",
                driftPerLap, kRate, double(fed.elapsed()) / 1000.0, cpu);

    auto* plot = page.findChild<QCustomPlot*>("custom_plot");
    plot->rescaleAxes(true);
    plot->replot(QCustomPlot::rpImmediateRefresh);
    // In CPU time of this thread, so that other load on the machine does not count.
    constexpr int kReplots = 5;
    const double replotStart = LivePageDriver::threadCpuSeconds();
    for (int i = 0; i < kReplots; ++i)
        plot->replot(QCustomPlot::rpImmediateRefresh);
    const double replotMs = (LivePageDriver::threadCpuSeconds() - replotStart) * 1000 / kReplots;
    std::printf("PeopleNavMainWidget: track of %d points drawn as %d; one replot %.1f ms (goal <= 10)\n",
                int(page.track().points().size()), int(page.track().drawn().size()), replotMs);
    std::printf("PeopleNavMainWidget: resident memory %.1f MiB, %.1f MiB more than before the page\n",
                residentMiB(), residentMiB() - memoryBefore);
    return replotMs <= 10 && cpu <= 5;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(resources); // the pages' images, as the program's start-up provides them
    const LivePageDriver::BenchSetup setup(argc, argv);
    const bool arrayWithin = arrayPage(setup.seconds, setup.repeats);
    std::printf("array goal: %s\n", arrayWithin ? "met" : "missed");
    // A walk that retraces its laps, and one that drifts 2 cm a lap and so covers new ground
    // every lap: the drawing should cost the same.
    bool pedestrianWithin = true;
    for (const double drift : {0.0, 0.02})
        pedestrianWithin = pedestrianPage(drift) && pedestrianWithin;
    std::printf(
        "pedestrian goal (feeding an hour <= 5 CPU s, then one replot <= 10 ms, whatever the drift): %s\n",
        pedestrianWithin ? "met" : "missed");
    return 0;
}
