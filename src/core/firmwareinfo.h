#pragma once

#include "payloadrecords.h"

#include <QString>

// The six lines shown for the firmware information of message 31001.
QString firmwareInfoText(const FirmwareInfoPayload& info);
