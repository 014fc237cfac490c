#pragma once

// The coordinate-system chooser of the parameter page: the user picks where the module's X
// axis points, then its Y axis; Z follows by the right-hand rule and the pair gives the
// module's coordinate code (101..124). A code received from the module sets all three.

#include "core/axledirection.h"

#include <QWidget>

class QComboBox;
class QLabel;

class CoordParamsSet : public QWidget {
    Q_OBJECT
public:
    explicit CoordParamsSet(QWidget* parent = nullptr);

    // The code of the chosen X and Y directions.
    quint32 coordinateCode() const;
    // Shows a code's three directions; a value outside 101..124 changes nothing.
    void setCoordinateCode(quint32 code);

public Q_SLOTS:
    void xAxlecurrentIndexChanged(int index);
    void yAxlecurrentIndexChanged(int index);

private:
    void buildForm();
    // X := +Ux, Y := +Uy, Z := +Uz, the X axis's directions closed to Y.
    void setDefaultDirections();
    // The Y and Z lists open again except for the directions along X's axis.
    void closeXAxisTo(AxleD::AxleDirection& axle);
    // Shows each axis's direction and open entries in its combo.
    void refreshCombos();

    AxleD::AxleXDirection m_x;
    AxleD::AxleYDirection m_y;
    AxleD::AxleZDirection m_z;
    QComboBox* m_xBox = nullptr;
    QComboBox* m_yBox = nullptr;
    QComboBox* m_zBox = nullptr;
    QLabel* m_picture = nullptr;
    // Set while the combos are being refreshed, so their change handlers do not run inside
    // each other.
    bool m_updating = false;
};
