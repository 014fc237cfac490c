#pragma once

#include <QWidget>

// The AHRS data page. Not built yet: an empty page until then.
class AHRSDataWidget : public QWidget {
    Q_OBJECT
public:
    explicit AHRSDataWidget(QWidget* parent = nullptr) : QWidget(parent) {}
};
