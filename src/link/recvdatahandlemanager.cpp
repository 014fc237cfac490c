#include "recvdatahandlemanager.h"

RecvDataHandleManager* RecvDataHandleManager::instance() {
    static RecvDataHandleManager* hub = new RecvDataHandleManager;
    return hub;
}
