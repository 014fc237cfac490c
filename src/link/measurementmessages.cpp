/*
 * Turns a measurement frame into its page messages. The payload becomes the record type of its id
 * and is posted through the receive hub; an AHRS record goes out under two messages at once. Any
 * other id posts nothing and returns false.
 */
#include "measurementmessages.h"

#include "recvdatahandlemanager.h"

#include "core/payloadrecords.h"
#include "core/protocolids.h"

bool MeasurementMessages::post(quint16 id, const quint8* payload, quint32 length) {
    RecvDataHandleManager* hub = RecvDataHandleManager::instance();
    switch (id) {
    case DeviceMessage::ArrayData:
        hub->postRecordToPages({PageMessage::ArrayRecord}, recordFromBytes<AhrsArrayData>(payload, length));
        return true;
    case DeviceMessage::AhrsData:
        hub->postRecordToPages({PageMessage::AhrsRecord, PageMessage::AhrsRecordRepeat},
                               recordFromBytes<AhrsData>(payload, length));
        return true;
    case DeviceMessage::PedestrianData:
        hub->postRecordToPages({PageMessage::PedestrianRecord},
                               recordFromBytes<PeopleNavPayload>(payload, length));
        return true;
    default:
        return false;
    }
}
