/*
 * One closing flag for the whole process, created on first use.
 */
#include "applifetime.h"

AppLifetime& AppLifetime::instance() {
    static AppLifetime lifetime;
    return lifetime;
}
