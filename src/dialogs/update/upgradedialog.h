#pragma once

#include "widgets/customdialog.h"

// The software update dialog. Not built yet: an empty page until then.
class UpgradeDialog : public CustomDialog {
    Q_OBJECT
public:
    explicit UpgradeDialog(QWidget* parent = nullptr) : CustomDialog(parent) {}
};
