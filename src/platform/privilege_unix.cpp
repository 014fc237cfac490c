#include "privilege.h"

// No process token here: nothing to enable.
bool enableDebugPrivilege() {
    return true;
}
