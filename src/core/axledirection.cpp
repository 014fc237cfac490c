/*
 * Maps the 24 coordinate codes to axis directions through one table of X and Y pairs, with Z
 * derived by a cross product, and keeps each axis's chosen direction and its disabled choices.
 * Directions are numbered so that (d - 1) / 2 gives the axis and odd values are positive;
 * opposite, rightHandZ and the private helpers all rely on that numbering.
 */
#include "axledirection.h"

namespace AxleD {

namespace {

struct CodePair {
    quint32 x;
    quint32 y;
};

// X and Y directions of codes 101..124, in code order.
constexpr CodePair kCodes[] = {
    {PlusX, PlusY}, {MinusX, MinusY}, {MinusY, PlusX}, {PlusY, MinusX},  {MinusX, PlusY}, {PlusX, MinusY},
    {PlusY, PlusX}, {MinusY, MinusX}, {MinusZ, PlusY}, {PlusZ, MinusY},  {PlusY, PlusZ},  {MinusY, MinusZ},
    {PlusZ, PlusY}, {MinusZ, MinusY}, {MinusY, PlusZ}, {PlusY, MinusZ},  {MinusX, PlusZ}, {PlusX, MinusZ},
    {PlusZ, PlusX}, {MinusZ, MinusX}, {PlusX, PlusZ},  {MinusX, MinusZ}, {MinusZ, PlusX}, {PlusZ, MinusX},
};
static_assert(sizeof kCodes / sizeof kCodes[0] == kLastCode - kFirstCode + 1, "one pair per code");

bool isCode(quint32 code) {
    return code >= kFirstCode && code <= kLastCode;
}

// Axis 0..2 and sign of a chosen direction.
int axisOf(quint32 direction) {
    // Example: MinusY is 4, so (4 - 1) / 2 = 1, the Y axis, and being even it is negative.
    return int(direction - 1) / 2;
}
int signOf(quint32 direction) {
    return direction % 2 == 1 ? 1 : -1;
}
quint32 directionOf(int axis, int sign) {
    return quint32(axis * 2 + (sign > 0 ? 1 : 2));
}

} // namespace

quint32 opposite(quint32 direction) {
    if (direction == Reset || direction >= kDirectionCount)
        return Reset;
    return direction % 2 == 1 ? direction + 1 : direction - 1;
}

quint32 rightHandZ(quint32 x, quint32 y) {
    if (x == Reset || y == Reset || x >= kDirectionCount || y >= kDirectionCount || axisOf(x) == axisOf(y))
        return Reset;
    // For unit axes a x b is the third axis, positive when (a, b) runs in cyclic order x->y->z.
    const int a = axisOf(x);
    const int b = axisOf(y);
    const int third = 3 - a - b;
    // Example: X = PlusY (axis 1) and Y = PlusZ (axis 2) give third = 0 and (2 - 1 + 3) % 3 = 1,
    // which is cyclic, so Z = PlusX, as y x z = x.
    const int cyclic = (b - a + 3) % 3 == 1 ? 1 : -1;
    return directionOf(third, cyclic * signOf(x) * signOf(y));
}

quint32 coordinateCode(quint32 x, quint32 y) {
    // Linear search over the 24 entries; the index found is the code's offset from kFirstCode.
    for (quint32 i = 0; i < sizeof kCodes / sizeof kCodes[0]; ++i) {
        if (kCodes[i].x == x && kCodes[i].y == y)
            return kFirstCode + i;
    }
    return kFirstCode;
}

void AxleDirection::setDisabled(quint32 direction, bool disabled) {
    if (direction < kDirectionCount)
        m_disabled[direction] = disabled;
}

void AxleDirection::enableAll() {
    for (bool& disabled : m_disabled)
        disabled = false;
}

quint32 AxleXDirection::directionOfCode(quint32 code) const {
    return isCode(code) ? kCodes[code - kFirstCode].x : Reset;
}

quint32 AxleYDirection::directionOfCode(quint32 code) const {
    return isCode(code) ? kCodes[code - kFirstCode].y : Reset;
}

quint32 AxleZDirection::directionOfCode(quint32 code) const {
    return isCode(code) ? rightHandZ(kCodes[code - kFirstCode].x, kCodes[code - kFirstCode].y) : Reset;
}

} // namespace AxleD
