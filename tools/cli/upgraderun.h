#pragma once

// One firmware upgrade over an open link, as `upgrade` runs it: the request goes to the link's
// worker and the engine's reports come back until one ends the run.

#include "core/payloadrecords.h"

#include <QString>
#include <functional>

struct UpgradeOutcome {
    bool succeeded = false;
    bool cancelled = false;
    QString text; // the last report's text: "升级成功" or why it did not succeed
};

// report gets every report (percent, text); cancelRequested is asked between reports and
// cancels the run as the page's cancel button does.
UpgradeOutcome runUpgradeRequest(const UpLoadData& request,
                                 const std::function<void(quint32, const QString&)>& report,
                                 const std::function<bool()>& cancelRequested);
