#include "metatypes.h"

#include "core/payloadrecords.h"

#include <QString>
#include <QVariantList>
#include <string>

void registerMetaTypes() {
    qRegisterMetaType<unsigned char>("uint8_t");
    qRegisterMetaType<unsigned short>("uint16_t");
    qRegisterMetaType<unsigned int>("uint32_t");
    qRegisterMetaType<quint64>("uint64_t");
    qRegisterMetaType<signed char>("int8_t");
    qRegisterMetaType<short>("int16_t");
    qRegisterMetaType<int>("int32_t");
    qRegisterMetaType<qint64>("int64_t");
    qRegisterMetaType<QString>("QString");
    qRegisterMetaType<int>("int");
    // Exactly this name, without the closing bracket; QVariantList keeps its own name too.
    qRegisterMetaType<QVariantList>("QList<QVariant");
    qRegisterMetaType<std::string>("string");

    qRegisterMetaType<AhrsData>("AhrsData");
    qRegisterMetaType<ImuParamData>("ImuParamData");
    qRegisterMetaType<RecvOneParameterPayload>("RecvOneParameterPayload");
    qRegisterMetaType<AhrsArrayData>("AhrsArrayData");
    qRegisterMetaType<ImuParamPayload>("ImuParamPayload");
    qRegisterMetaType<CmdAckPayload>("CmdAckPayload");
    qRegisterMetaType<ImuTestParamUart>("ImuTestParamUart");
    qRegisterMetaType<RetestParamData>("RetestParamData");
    qRegisterMetaType<UpLoadData>("UpLoadData");
    qRegisterMetaType<UpgradeProcessInformation>("UpgradeProcessInformation");
    qRegisterMetaType<ArrayImuI2cPayloadCalibPublish>("ArrayImuI2cPayloadCalibPublish");
    qRegisterMetaType<PeopleNavPayload>("PeopleNavPayload");
    qRegisterMetaType<FirmwareInfoPayload>("FirmwareInfoPayload");
    qRegisterMetaType<SerialState>("SerialState");
    qRegisterMetaType<ParamTableReqType>("ParamTableReqType");

    qRegisterMetaType<TPCANMsg>("TPCANMsg");
}

void ensureLateMetaTypes() {
    // Queued connections look argument types up by the name the signal was declared with, so
    // the maps are known under every spelling in use. Registering a container also registers
    // its conversion to QAssociativeIterable, which is how a page walks a map in a QVariant.
    static const bool registered = [] {
        qRegisterMetaType<VersionPayload>("VersionPayload");
        qRegisterMetaType<ParamTableMap>("QMap<quint32,float>");
        qRegisterMetaType<ParamTableMap>("ParamTableMap");
        qRegisterMetaType<SignedParamTableMap>("QMap<qint32,float>");
        qRegisterMetaType<SignedParamTableMap>("SignedParamTableMap");
        return true;
    }();
    Q_UNUSED(registered);
}
