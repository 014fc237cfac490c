#pragma once

// The page messages a measurement frame becomes, the same whether the frame comes from a link
// or from a recording being replayed: the pages cannot tell the two apart.

#include <QtGlobal>

class MeasurementMessages {
public:
    // Posts the page messages of an array (1), AHRS (2) or pedestrian (34) frame through the
    // receive hub; false for every other id, which posts nothing.
    static bool post(quint16 id, const quint8* payload, quint32 length);
};
