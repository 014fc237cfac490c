/*
 * The constructor adjusts the window flags; done() emits the closing signal only after QDialog has
 * closed.
 */
#include "customdialog.h"

CustomDialog::CustomDialog(QWidget* parent) : QDialog(parent) {
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowCloseButtonHint);
}

void CustomDialog::done(int result) {
    QDialog::done(result);
    Q_EMIT SignalCloseDialog();
}
