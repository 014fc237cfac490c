/*
 * One shared hub, made by the first call and returned to each later caller.
 */
#include "notifymsgmanager.h"

NotifyMsgManager* NotifyMsgManager::instance() {
    static NotifyMsgManager* hub = new NotifyMsgManager;
    return hub;
}
