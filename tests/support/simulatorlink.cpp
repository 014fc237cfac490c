/*
 * Runs a serial module simulator in this process and drives an OpenSerialWidget onto its device.
 * The constructor starts the simulator and adds its path to the hub's extra ports; connect creates
 * the panel on first use, picks that port and 115200 baud and clicks connect. Connection state is
 * read from the button's isConnected property, and every click waits first, so a connect followed
 * at once by a disconnect is not dropped.
 */
#include "simulatorlink.h"

#include "app/openserialwidget.h"
#include "link/modulelink.h"
#include "link/serialportmanager.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

namespace {
constexpr int kBaud115200Index = 2;
constexpr int kDebounceMs = 130; // the button ignores clicks closer than 125 ms
} // namespace

SimulatorLink::SimulatorLink(SimOptions options) {
    options.serial = true;
    m_sim = std::make_unique<ModuleSimulator>(options);
    QString error;
    m_path = m_sim->startSerial(&error);
    // An empty path means no device; isStarted then stays false and connect returns false at once.
    if (m_path.isEmpty())
        qWarning("simulator did not start: %s", qPrintable(error));
    SerialPortManager::instance()->setExtraPorts({m_path});
}

SimulatorLink::~SimulatorLink() {
    m_panel.reset(); // ends the worker's thread before the simulator goes
    m_sim.reset();
    SerialPortManager::instance()->setExtraPorts({});
}

bool SimulatorLink::isConnected() const {
    return m_panel && m_panel->connectButton()->property("isConnected").toBool();
}

void SimulatorLink::clickConnect() {
    QTest::qWait(kDebounceMs);
    m_panel->connectButton()->click();
}

bool SimulatorLink::connect(int timeoutMs) {
    if (!isStarted())
        return false;
    if (!m_panel)
        m_panel = std::make_unique<OpenSerialWidget>();
    // findText matches the whole entry, so the panel must list the port as exactly its path
    // followed by " # ".
    const int port = m_panel->portBox()->findText(m_path + " # ");
    if (port < 0)
        return false;
    m_panel->portBox()->setCurrentIndex(port);
    m_panel->baudBox()->setCurrentIndex(kBaud115200Index);
    clickConnect();
    return QTest::qWaitFor([this] { return isConnected() && m_panel->link().context()->dataSeen; },
                           timeoutMs);
}

bool SimulatorLink::disconnect(int timeoutMs) {
    if (!isConnected())
        return true;
    clickConnect();
    return QTest::qWaitFor([this] { return !isConnected(); }, timeoutMs);
}
