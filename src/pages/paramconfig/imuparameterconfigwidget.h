#pragma once

#include <QWidget>

// The IMU parameter configuration page. Not built yet: an empty page until then.
class ImuParameterConfigWidget : public QWidget {
    Q_OBJECT
public:
    explicit ImuParameterConfigWidget(QWidget* parent = nullptr) : QWidget(parent) {}
};
