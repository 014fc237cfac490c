#pragma once

// One unit's run at a production station, in a process of its own: identify the module, back
// up its parameter table, flash it when the recipe asks, apply the golden parameters, calibrate
// its gyro bias when the recipe asks, run the self-test on its live stream, and give PASS or
// FAIL. Every report is one JSON line on out
// (StationEvent), for the station to record.

#include "linksession.h"
#include "linkwatch.h"

#include "core/goldentable.h"
#include "core/payloadrecords.h"
#include "core/stationevent.h"
#include "core/stationrecipe.h"

#include <QMap>
#include <QTextStream>
#include <memory>
#include <optional>

class StationUnit {
public:
    StationUnit(const StationRecipe& recipe, const LinkConfig& link, const QString& scannedLabel,
                QTextStream& out);

    // Runs every step; true when the unit passed.
    bool run();

private:
    // A step failed: its end and the verdict are reported.
    bool fail(const QString& step, const QString& reason, const QString& text);
    void report(const StationEvent& event);
    void begin(const QString& step);
    void pass(const QString& step, const QString& text = {});

    bool identify(std::unique_ptr<LinkSession>& session);
    bool backup();
    // May close the session and open a new one on the rebooted module.
    bool flash(std::unique_ptr<LinkSession>& session);
    bool configure();
    // The recipe's golden file as recorded with the run (an empty table when it names none);
    // the step failed when it cannot be had.
    std::optional<GoldenTable> readGolden();
    // The gyro bias measured at rest, written, and measured again to check it took; the old
    // entries are put back when it did not.
    bool calibrate();
    bool selfTest(LinkSession& session);
    // Opens a new link to the module and waits for its version. Empty when reached, else the
    // reason code (LINK_OPEN, NO_VERSION) with the details in why.
    QString reach(std::unique_ptr<LinkSession>& session, QString* why);
    // The unit must stop waiting: Ctrl-C, or its link is gone.
    bool stopped();
    // Waits on the session until done() holds, the time is up or the link is gone.
    bool waitFor(LinkSession& session, const std::function<bool()>& done, int timeoutMs);
    // A step that failed while its link went away fails LINK_LOST instead of its own reason.
    bool failOrLost(const QString& step, const QString& reason, const QString& text);

    const StationRecipe& m_recipe;
    LinkConfig m_link;
    QString m_label;
    QTextStream& m_out;
    VersionPayload m_version;
    bool m_haveVersion = false;
    QMap<quint32, float> m_table; // as read before anything was changed
    LinkWatch m_watch;
    bool m_flashed = false; // the firmware was written in this run: the table may be its defaults
};
