#include "customdialog.h"

#include <QCloseEvent>

CustomDialog::CustomDialog(QWidget* parent) : QDialog(parent) {
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowCloseButtonHint);
}

void CustomDialog::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    Q_EMIT SignalCloseDialog();
}
