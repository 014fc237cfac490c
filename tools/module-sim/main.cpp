// module-sim: the sensor module in software, for development, tests and production
// stations without a module on the desk. See --help.

#include "modulesimulator.h"
#include "simcommandline.h"
#include "stopsignals.h"

#include "core/appversion.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

void printLine(const QString& line) {
    // Flushing after each line lets a process reading the pipe see the serial path and other
    // announcements at once.
    std::fputs(qPrintable(line + '\n'), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("module-sim");
    QCoreApplication::setApplicationVersion(kAppVersion);

    SimCommandLine commandLine;
    // The exit code is 2 for a bad command line, 1 when a link cannot start, and 0 after help or
    // version.
    if (!commandLine.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "module-sim: %s\n", qPrintable(commandLine.errorText()));
        return 2;
    }
    if (commandLine.helpRequested()) {
        printLine(commandLine.helpText());
        return 0;
    }
    if (commandLine.versionRequested()) {
        printLine(QStringLiteral("module-sim %1").arg(kAppVersion));
        return 0;
    }

    const SimOptions& options = commandLine.options();
    StopSignals stopSignals;
    ModuleSimulator simulator(options);
    // A stop signal stops the simulator's timers and ports before the event loop ends.
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &app, [&] {
        simulator.stop();
        app.quit();
    });
    // The simulator also ends the loop by itself once its last open link is unplugged.
    QObject::connect(&simulator, &ModuleSimulator::finished, &app, &QCoreApplication::quit);
    QObject::connect(&simulator, &ModuleSimulator::canConnected, &app,
                     [](const QString& interfaceName) { printLine("can: virtualcan " + interfaceName); });
    // Command and text tracing lines go to standard output only when tracing is asked for.
    if (options.traceCommands) {
        QObject::connect(&simulator, &ModuleSimulator::commandReceived, &app,
                         [](quint16 id) { printLine(QStringLiteral("command: %1").arg(id)); });
        QObject::connect(&simulator, &ModuleSimulator::textCommandReceived, &app, [](const QByteArray& text) {
            printLine("text: " + QString::fromLatin1(text.trimmed()));
        });
    }
    // Unplug notices go to standard error so they do not mix with the announced lines on standard
    // output.
    QObject::connect(&simulator, &ModuleSimulator::serialUnplugged, &app,
                     [] { std::fputs("module-sim: pseudo-terminal closed (unplugged)\n", stderr); });
    QObject::connect(&simulator, &ModuleSimulator::canUnplugged, &app,
                     [] { std::fputs("module-sim: left the CAN bus (unplugged)\n", stderr); });

    QString error;
    // Serial starts before CAN, and a failed serial start exits without trying CAN.
    if (options.serial) {
        const QString path = simulator.startSerial(&error);
        if (path.isEmpty()) {
            std::fprintf(stderr, "module-sim: %s\n", qPrintable(error));
            return 1;
        }
        // The printed pseudo-terminal path is what a host opens as the module's serial port.
        printLine("serial: " + path);
    }
    if (options.can && !simulator.startCan(&error)) {
        std::fprintf(stderr, "module-sim: %s\n", qPrintable(error));
        return 1;
    }
    return app.exec();
}
