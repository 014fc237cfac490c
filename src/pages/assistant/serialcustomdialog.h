#pragma once

// Asks for a new stored AT command and its description.

#include "widgets/customdialog.h"

class QLineEdit;

class SerialCustomDialog : public CustomDialog {
    Q_OBJECT
public:
    explicit SerialCustomDialog(QWidget* parent = nullptr);

    QString command() const;
    QString description() const;

public Q_SLOTS:
    void onConfirmClicked();

private:
    QLineEdit* m_command = nullptr;
    QLineEdit* m_description = nullptr;
};
