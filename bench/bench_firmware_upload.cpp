// Uploads a 64 KiB image in the serial upgrade (mode 1) to module-sim's v2 bootloader through
// the program's worker, engine and hubs, and prints the seconds, the blocks and the ratio to
// the dialogue's own floor: 20 ms after each block plus the run's fixed pauses. A ratio near
// 1 means our code adds nothing beyond the dialogue's pacing.
// Argument: the image size in bytes (default 65536).

#include "core/firmwarecipher.h"
#include "core/firmwarekey.h"
#include "core/metatypes.h"
#include "core/pacing.h"
#include "core/protocolids.h"
#include "core/settingmanager.h"
#include "link/linkworkerthread.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "modulesimulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// The pauses every mode-1 run makes whatever the image: the entry frames' sleeps (4 x 20 ms
// and 1000 ms), ten magic strings 50 ms apart, the pauses around the first sync (50 + 3 x 50
// + 50 ms), the erase (50 + 2000 ms), the CRC check (3 x 20 ms get size, 10 x 20 ms get CRC,
// 1000 ms) and the reboot (20 + 10 x 20 + 20 ms).
constexpr double kFixedPausesSeconds =
    (4 * 20 + 1000) / 1000.0 + 0.5 + 0.25 + 2.05 + (60 + 200 + 1000) / 1000.0 + 0.24;
constexpr double kPerBlockSeconds = 0.020;
constexpr int kBlockSize = 64;

} // namespace

int main(int argc, char* argv[]) {
    // The figure is the dialogue's own pace: never shortened.
    qunsetenv(Pacing::kVariable);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    SettingManager::setInstanceBaseDir(dir.path());
    registerMetaTypes();
    ensureLateMetaTypes();
    const int size = argc > 1 ? QByteArray(argv[1]).toInt() : 65536;

    QByteArray plain(size, '\0');
    for (int i = 0; i < size; ++i)
        plain[i] = char(i * 31 + 7);
    plain[5] = 0;
    plain[6] = 1; // an H image for the simulator's HC32 bootloader
    const QString path = dir.filePath("bench.firmware");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(FirmwareCipher::encipher(plain, FirmwareKey::current()));
    file.close();

    SimOptions options;
    options.stream = SimOptions::Stream::Off;
    ModuleSimulator sim(options);
    const QString device = sim.startSerial(nullptr);
    LinkWorkerThread link;
    LinkConfig config;
    config.port = device;
    link.worker()->context()->setConfig(config);
    link.worker()->context()->openRequested = true;
    bool opened = false;
    QObject::connect(link.worker(), &LinkWorker::SignalSerialIsOpen, &sim,
                     [&opened](SerialState state) { opened = state == SerialOpened; });
    link.start(&LinkWorker::slot_open_serial_port);

    bool ended = false;
    bool succeeded = false;
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, &sim,
                     [&](int id, const QVariant& var1, const QVariant&) {
                         if (id != PageMessage::UpgradeProgress)
                             return;
                         const auto info = var1.value<UpgradeProcessInformation>();
                         if (info.progress == 100 || info.status != UpgradeStatus::Running) {
                             ended = true;
                             succeeded = info.progress == 100;
                         }
                     });
    auto runUntil = [](const bool& flag, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (!flag && clock.elapsed() < timeoutMs) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
    };
    runUntil(opened, 10000);
    if (!opened) {
        std::fprintf(stderr, "the link did not open\n");
        return 1;
    }

    UpLoadData request;
    request.upgradeMode = UpgradeMode::Serial;
    request.baudRate = 115200;
    request.filePath = path;
    QElapsedTimer clock;
    clock.start();
    const FlashControlPtr run = SendDataHandleManager::instance()->startUpgrade(request);
    runUntil(ended, 600000);
    const double seconds = clock.elapsed() / 1000.0;
    const int blocks = (size + kBlockSize - 1) / kBlockSize;
    const double floor = blocks * kPerBlockSeconds + kFixedPausesSeconds;
    std::printf("firmware upload, mode 1, %d bytes: %s in %.2f s, %d blocks, floor %.2f s, ratio %.3f\n",
                size, succeeded ? "succeeded" : "FAILED", seconds, blocks, floor, seconds / floor);
    run->cancel();
    link.stop();
    sim.stop();
    return succeeded ? 0 : 1;
}
