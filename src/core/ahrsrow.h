#pragma once

// Measurement records as text rows: the recording's text rows and the command-line stream.

#include "payloadrecords.h"

#include <QByteArray>

// "time_us,roll,pitch,yaw,accX,accY,accZ,gyroX,gyroY,gyroZ,Temperature\n"
QByteArray ahrsRowHeader();
// time_us as an unsigned decimal, the ten values in the "%g" form (6 significant digits,
// independent of the locale), joined by "," and ended by "\n".
QByteArray ahrsRow(const AhrsData& record);
