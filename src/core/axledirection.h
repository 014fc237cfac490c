#pragma once

// The module's mounting as a coordinate code (101..124): which body axis each of the module's
// X and Y axes points along, Z following by the right-hand rule. One AxleDirection per axis
// holds that axis's chosen direction and which of its seven choices are open.

#include <QtGlobal>

namespace AxleD {

// Directions in the order of the axis lists: 0 "重置" (nothing chosen), then +Ux, -Ux, +Uy,
// -Uy, +Uz, -Uz.
enum Direction : quint32 { Reset = 0, PlusX = 1, MinusX = 2, PlusY = 3, MinusY = 4, PlusZ = 5, MinusZ = 6 };
constexpr int kDirectionCount = 7;
constexpr quint32 kFirstCode = 101;
constexpr quint32 kLastCode = 124;

// The direction along the same axis the other way (+Ux <-> -Ux); Reset for Reset.
quint32 opposite(quint32 direction);
// Z = X x Y; Reset when X or Y is not chosen or both lie on one axis.
quint32 rightHandZ(quint32 x, quint32 y);
// The code of an X and Y direction pair; 101 for a pair that is no code.
quint32 coordinateCode(quint32 x, quint32 y);

class AxleDirection {
public:
    enum Axis { AxisX = 0, AxisY = 1, AxisZ = 2 };

    explicit AxleDirection(Axis axis) : m_axis(axis) {}
    virtual ~AxleDirection() = default;

    // This axis's direction in a code; Reset for a code outside 101..124.
    virtual quint32 directionOfCode(quint32 code) const = 0;

    Axis axis() const { return m_axis; }
    quint32 direction() const { return m_direction; }
    void setDirection(quint32 direction) { m_direction = direction < kDirectionCount ? direction : Reset; }
    bool isDisabled(quint32 direction) const { return direction < kDirectionCount && m_disabled[direction]; }
    void setDisabled(quint32 direction, bool disabled);
    void enableAll();

private:
    Axis m_axis;
    quint32 m_direction = Reset;
    bool m_disabled[kDirectionCount] = {};
};

class AxleXDirection : public AxleDirection {
public:
    AxleXDirection() : AxleDirection(AxisX) {}
    quint32 directionOfCode(quint32 code) const override;
};

class AxleYDirection : public AxleDirection {
public:
    AxleYDirection() : AxleDirection(AxisY) {}
    quint32 directionOfCode(quint32 code) const override;
};

class AxleZDirection : public AxleDirection {
public:
    AxleZDirection() : AxleDirection(AxisZ) {}
    quint32 directionOfCode(quint32 code) const override;
};

} // namespace AxleD
