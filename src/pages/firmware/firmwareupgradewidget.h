#pragma once

#include <QWidget>

// The firmware upgrade page. Not built yet: an empty page until then.
class FirmwareUpgradeWidget : public QWidget {
    Q_OBJECT
public:
    explicit FirmwareUpgradeWidget(QWidget* parent = nullptr) : QWidget(parent) {}
};
