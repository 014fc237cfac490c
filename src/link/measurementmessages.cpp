#include "measurementmessages.h"

#include "recvdatahandlemanager.h"

#include "core/payloadrecords.h"
#include "core/protocolids.h"

bool MeasurementMessages::post(quint16 id, const quint8* payload, quint32 length) {
    RecvDataHandleManager* hub = RecvDataHandleManager::instance();
    switch (id) {
    case DeviceMessage::ArrayData:
        hub->postToPages(PageMessage::ArrayRecord,
                         QVariant::fromValue(recordFromBytes<AhrsArrayData>(payload, length)), 0);
        return true;
    case DeviceMessage::AhrsData: {
        const QVariant record =
            QVariant::fromValue(recordFromBytes<AhrsData>(payload, length)); // shared by both
        hub->postToPages(PageMessage::AhrsRecord, record, 0);
        hub->postToPages(PageMessage::AhrsRecordRepeat, record, 0);
        return true;
    }
    case DeviceMessage::PedestrianData:
        hub->postToPages(PageMessage::PedestrianRecord,
                         QVariant::fromValue(recordFromBytes<PeopleNavPayload>(payload, length)), QVariant());
        return true;
    default:
        return false;
    }
}
