/*
 * Formats measurement records as comma-separated text rows, under a header that names the same
 * eleven columns in the same order.
 */
#include "ahrsrow.h"

#include <QString>

QByteArray ahrsRowHeader() {
    return QByteArrayLiteral("time_us,roll,pitch,yaw,accX,accY,accZ,gyroX,gyroY,gyroZ,Temperature\n");
}

// toLatin1 is enough because the %u and %g conversions produce only ASCII.
QByteArray ahrsRow(const AhrsData& r) {
    return QString::asprintf("%u,%g,%g,%g,%g,%g,%g,%g,%g,%g,%g\n", r.time_us, double(r.roll), double(r.pitch),
                             double(r.yaw), double(r.accX), double(r.accY), double(r.accZ), double(r.gyroX),
                             double(r.gyroY), double(r.gyroZ), double(r.Temperature))
        .toLatin1();
}
