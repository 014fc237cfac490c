/*
 * Builds a small form with two captioned line edits and a confirm button. Confirming only accepts
 * the dialog. The caller reads command() and description() after exec returns, while the widgets
 * still exist.
 */
#include "serialcustomdialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SerialCustomDialog::SerialCustomDialog(QWidget* parent) : CustomDialog(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(9, 9, 9, 9);
    layout->setSpacing(1);
    layout->addWidget(new QLabel(tr("AT指令："), this));
    m_command = new QLineEdit(this);
    m_command->setObjectName("lineEdit_command");
    layout->addWidget(m_command);
    layout->addWidget(new QLabel(tr("描述"), this));
    m_description = new QLineEdit(this);
    m_description->setObjectName("lineEdit_description");
    layout->addWidget(m_description);
    auto* confirm = new QPushButton(tr("确认"), this);
    confirm->setObjectName("btn_confirm");
    confirm->setMinimumHeight(20);
    layout->addWidget(confirm);
    // No check is made here; the caller rejects an empty command after exec.
    connect(confirm, &QPushButton::clicked, this, &SerialCustomDialog::onConfirmClicked);
}

QString SerialCustomDialog::command() const {
    return m_command->text();
}

QString SerialCustomDialog::description() const {
    return m_description->text();
}

void SerialCustomDialog::onConfirmClicked() {
    accept();
}
