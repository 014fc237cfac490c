#pragma once

// A firmware run the hub follows with no link to carry it, for tests of what refuses to act
// while a run goes on. The run ends as the object goes.

#include "link/flashcontrol.h"
#include "link/senddatahandlemanager.h"

class FollowedUpgrade {
public:
    FollowedUpgrade() { SendDataHandleManager::instance()->followUpgrade(m_run); }
    ~FollowedUpgrade() { m_run->finish(); }
    FollowedUpgrade(const FollowedUpgrade&) = delete;
    FollowedUpgrade& operator=(const FollowedUpgrade&) = delete;

    const FlashControl& run() const { return *m_run; }

private:
    const FlashControlPtr m_run = std::make_shared<FlashControl>();
};
