#include "portaccess.h"

// A COM port has no per-user permission, and one that is gone or held elsewhere answers the
// same way: nothing more to tell.
PortRefusal portRefusal(const QString&) {
    return PortRefusal::Unknown;
}
