#pragma once

// Measurement data that arrives as plain CAN data messages instead of tunnelled frames.
// Messages 101..104 fill the float set piece by piece and 105 completes it; 370 and 374
// store raw values and flags, and 378 completes the raw set, which is scaled into the
// same record. Only the link worker's thread feeds it.

#include "payloadrecords.h"

class CanDataAssembler {
public:
    enum class Outcome {
        Ignored,  // not a data message (the tunnel id 200 included): nothing changed
        Stored,   // values kept; no record to deliver yet
        Completed // record() is complete and is to be delivered with index
    };
    struct Result {
        Outcome outcome = Outcome::Ignored;
        quint16 index = 0; // sample index of message 105 for the float set, 1 for the raw set
    };

    Result take(const TPCANMsg& message);

    // The current record; fields not carried by the last messages keep their values.
    const AhrsData& record() const { return m_record; }

private:
    void computeRawSet();

    AhrsData m_record;
    qint16 m_rawAcc[3] = {};
    qint16 m_rawAngle[3] = {}; // roll, pitch, yaw
    qint16 m_rawGyro[3] = {};
    quint8 m_accFlags = 0;   // bits 4..6 of message 370's flag byte
    quint8 m_angleFlags = 0; // bits 5..7 of message 374's flag byte
    quint8 m_gyroFlags = 0;  // bits 4..6 of message 378's flag byte, bits 5 and 6 swapped
};
