#pragma once

#include "app/customdialog.h"

// The recorded-data decoding dialog. Not built yet: an empty page until then.
class DataDecodeDialog : public CustomDialog {
    Q_OBJECT
public:
    explicit DataDecodeDialog(QWidget* parent = nullptr) : CustomDialog(parent) {}
};
