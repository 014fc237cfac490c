#pragma once

// The hub's serving link as a test leaves it: no open request, nothing seen, counted or recorded.
// With TestEnvironment::resetProcessState for the layers above core.
void resetServedLink();
