#pragma once

#include <QWidget>

// The 33-IMU data page. Not built yet: an empty page until then.
class Imu33DataWidget : public QWidget {
    Q_OBJECT
public:
    explicit Imu33DataWidget(QWidget* parent = nullptr) : QWidget(parent) {}
};
