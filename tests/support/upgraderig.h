#pragma once

// A firmware upgrade against the module simulator's bootloaders through the program's own
// link worker, engine and hubs: the simulator on a real pseudo-terminal, the worker in its
// thread with the serial port open, a firmware file in a temporary directory, and every
// report (page message 809) the run sends.

#include "modulesimulator.h"
#include "pagemessagelog.h"

#include "link/flashcontrol.h"

#include <QTemporaryDir>
#include <memory>

class LinkWorkerThread;
class LinkWorker;

struct UpgradeReport {
    quint32 finished = 0;
    quint32 remaining = 0;
    quint32 progress = 0;
    quint32 status = 0;
    QString text;
};

class UpgradeRig {
public:
    explicit UpgradeRig(SimOptions options = {});
    ~UpgradeRig();

    // A plain image of this size whose header carries the firmware type bytes 5 and 6.
    static QByteArray plainImage(int size, quint8 byte5 = 0, quint8 byte6 = 1);
    // Enciphers the image with the program's key into <temporary dir>/<name>; the path.
    QString writeFirmware(const QByteArray& plain, const QString& name = QStringLiteral("imu.firmware"));

    // Starts the simulator and opens the link; false when either fails.
    bool open();
    ModuleSimulator& simulator() { return *m_sim; }
    QString devicePath() const { return m_path; }

    // Sends worker message 7 with this request and the run's control: a fresh one unless given
    // (one cancelled already, say).
    void start(quint32 mode, const QString& firmwarePath, quint32 baudRate = 115200,
               FlashControlPtr control = nullptr);
    void start(const UpLoadData& request, FlashControlPtr control = nullptr);
    // Cancels the run started last, as the page's cancel button does.
    void cancel();
    // Closes the link's serial port, as its panel does, and waits until it is closed.
    bool closePort();
    // The link's worker, for writes that reach it as the hubs' signals do.
    LinkWorker* worker() const;
    // Every page message since the last start.
    const PageMessageLog& log() const { return m_log; }
    // Answers a batch run's question whether the modules found are right (1 yes, -1 no).
    void answerBatchConfirm(int answer);
    // The most modules a batch run reported found.
    quint32 mostModulesFound() const;
    // Waits until a report ends the run (progress 100, a cancel or a failure).
    bool waitForEnd(int timeoutMs = 120000);
    QList<UpgradeReport> reports() const { return reportsIn(m_log); }
    // The reports (page message 809) a log holds, in order.
    static QList<UpgradeReport> reportsIn(const PageMessageLog& log);
    bool anyText(const QString& text) const;

private:
    std::unique_ptr<ModuleSimulator> m_sim;
    std::unique_ptr<LinkWorkerThread> m_link;
    PageMessageLog m_log;
    QTemporaryDir m_dir;
    QString m_path;
    FlashControlPtr m_run;
};
