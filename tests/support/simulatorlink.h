#pragma once

// A module simulator in this process on a real pseudo-terminal, and the program's serial
// connection panel connected to it: the link worker, hubs and pages as in the window. For
// tests of pages and dialogs that talk to a module.

#include "modulesimulator.h"

#include <QString>
#include <memory>

class OpenSerialWidget;

class SimulatorLink {
public:
    // Starts the simulator (serial side) with these options.
    explicit SimulatorLink(SimOptions options = {});
    ~SimulatorLink();

    bool isStarted() const { return !m_path.isEmpty(); }
    QString devicePath() const { return m_path; }
    ModuleSimulator& simulator() { return *m_sim; }
    OpenSerialWidget& panel() { return *m_panel; }

    // Connects the panel at 115200 baud (the simulator without --baud takes any rate) and waits
    // until the link is open and the module has been heard; false on time-out.
    bool connect(int timeoutMs = 10000);
    // Clicks the panel's button again and waits until the link is closed.
    bool disconnect(int timeoutMs = 10000);
    bool isConnected() const;

private:
    void clickConnect();

    std::unique_ptr<ModuleSimulator> m_sim;
    std::unique_ptr<OpenSerialWidget> m_panel;
    QString m_path;
};
