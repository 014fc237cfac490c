#include "senddatahandlemanager.h"

SendDataHandleManager* SendDataHandleManager::instance() {
    static SendDataHandleManager* hub = new SendDataHandleManager;
    return hub;
}
