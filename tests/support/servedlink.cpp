#include "servedlink.h"

#include "link/serialportmanager.h"

// Clears the hub's served link: open request and data flags off, both byte counters zero, no
// serial number, no recording slot recording.
void resetServedLink() {
    const std::shared_ptr<LinkContext> link = SerialPortManager::instance()->servedLink();
    link->openRequested = false;
    link->dataSeen = false;
    link->recvBytes = 0;
    link->sentBytes = 0;
    link->setSerialNumber(QString());
    for (int slot = 0; slot < RecordingFiles::SlotCount; ++slot)
        link->recording(RecordingFiles::Slot(slot)) = false;
}
