// Drives the AHRS data page and the instrument page, shown on the offscreen platform, with
// measurement records at 100 Hz and at 1000 Hz for 5 s a run, sent from a thread of their
// own as the link worker sends them, and prints the GUI thread's CPU seconds per second of
// stream. Drawing is clocked by the pages' refresh rates, so the two figures should be close.
// Arguments: seconds per run (default 5), runs per figure, the best one kept (default 4).

#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "link/recvdatahandlemanager.h"
#include "livepagedriver.h"
#include "pages/ahrs/ahrsdatawidget.h"
#include "pages/instruments/instrumentwidget.h"

#include <QApplication>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

AhrsData recordAt(quint64 sample, int rateHz) {
    const double t = double(sample) / rateHz;
    AhrsData d;
    d.time_us = quint32(sample * 1000000u / quint64(rateHz));
    d.roll = float(30 * std::sin(0.5 * t));
    d.pitch = float(20 * std::sin(0.3 * t));
    d.yaw = float(std::fmod(36 * t, 360.0) - 180);
    d.accX = float(0.1 * std::sin(3 * t));
    d.accY = float(0.1 * std::cos(3 * t));
    d.accZ = 1.0f;
    d.gyroX = float(15 * std::cos(0.5 * t));
    d.gyroY = float(6 * std::cos(0.3 * t));
    d.gyroZ = 36.0f;
    d.Temperature = float(25 + 0.01 * t);
    return d;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(resources); // the pages' icons, as the program's start-up provides them
    const LivePageDriver::BenchSetup setup(argc, argv);

    // The floor is a shown window that draws nothing and a receiver that does nothing: what
    // taking in one queued message a record costs the GUI thread. The pages' own cost lies above.
    const std::function<std::unique_ptr<QWidget>()> widgets[] = {
        [] {
            auto floor = std::make_unique<QWidget>();
            QObject::connect(RecvDataHandleManager::instance(),
                             &RecvDataHandleManager::SignalSendMessageToPage, floor.get(),
                             [](int, const QVariant&, const QVariant&) {});
            return floor;
        },
        [] { return std::make_unique<AHRSDataWidget>(); },
        [] { return std::make_unique<InstrumentWidget>(); },
    };
    const char* names[] = {"(floor)", "AHRSDataWidget", "InstrumentWidget"};
    const LivePageDriver::Goal goals[] = {{}, {0.06, 1.3}, {0.15, 1.2}};
    bool withinGoal = true;
    LivePageDriver::RateFigures floor;
    for (int w = 0; w < 3; ++w) {
        const LivePageDriver::RateFigures figures = LivePageDriver::measureRates(
            names[w], widgets[w], PageMessage::AhrsRecord, recordAt, setup.seconds, setup.repeats);
        if (w == 0) {
            floor = figures;
            continue;
        }
        withinGoal = LivePageDriver::withinGoal(names[w], figures, goals[w]) && withinGoal;
        std::printf("%-16s 1000 Hz: %.1f x the floor\n", names[w], figures.at1000Hz / floor.at1000Hz);
        // What the page itself adds above taking in the messages: drawing clocked by the page's
        // refresh rates keeps this near 1 whatever the floor does with the rate.
        std::printf("%-16s net of the floor, 1000 Hz / 100 Hz: %.2f\n", names[w],
                    (figures.at1000Hz - floor.at1000Hz) / (figures.at100Hz - floor.at100Hz));
    }
    std::printf("live pages goals: %s\n", withinGoal ? "met" : "missed");
    return 0;
}
