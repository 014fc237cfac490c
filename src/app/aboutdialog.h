#pragma once

#include "widgets/customdialog.h"

// The about box of the help menu: who makes the program and its version.
class AboutDialog : public CustomDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};
