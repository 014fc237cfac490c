// The calibration record: a payload of any length fills the record from its own bytes only,
// and the values are the big-endian words after the announced blocks.

#include "fuzzinput.h"

#include "core/calibpublish.h"

#include <QtEndian>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ExactBytes payload(data, size);
    const ArrayImuI2cPayloadCalibPublish record = calibPublishFromPayload(payload.data(), payload.size());
    const quint32 count = calibPublishCount(payload.size());
    fuzz::check(count < 256, "the block count is one byte");
    const quint32 kept = qMin<quint32>(count, ArrayImuI2cPayloadCalibPublish::kMaxValues);
    for (quint32 k = 0; k < quint32(ArrayImuI2cPayloadCalibPublish::kMaxValues); ++k) {
        const quint32 at = 8 + 256 * count + 2 * k;
        const quint16 expected = k < kept ? qFromBigEndian<quint16>(payload.data() + at) : 0;
        fuzz::check(record.values[k] == expected, "values are the words after the blocks");
    }
    return 0;
}
