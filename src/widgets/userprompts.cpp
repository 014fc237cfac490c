/*
 * Routes message boxes and file choosers through one replaceable object. The static helpers call
 * current(), which returns the installed object if there is one and otherwise a function-local
 * default; that default's virtual methods open the real Qt dialogs. A test installs a subclass to
 * answer instead. Only a raw pointer is kept, so the installed object has to outlive its
 * installation or be replaced by nullptr first.
 */
#include "userprompts.h"

#include <QFileDialog>

namespace {
UserPrompts* g_installed = nullptr;
}

QMessageBox::StandardButton UserPrompts::showMessage(QWidget* parent, QMessageBox::Icon icon,
                                                     const QString& title, const QString& text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // exec returns the clicked button as an int, which is cast back to the enum for the caller.
    return QMessageBox::StandardButton(box.exec());
}

QString UserPrompts::saveFileName(QWidget* parent, const QString& caption, const QString& path,
                                  const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, path, filter);
}

QString UserPrompts::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString UserPrompts::existingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

UserPrompts& UserPrompts::current() {
    // Built on first use and kept until the program exits; it is a plain UserPrompts, so each of
    // its methods opens a real dialog.
    static UserPrompts qtDialogs;
    return g_installed ? *g_installed : qtDialogs;
}

void UserPrompts::install(UserPrompts* prompts) {
    g_installed = prompts;
}

void UserPrompts::information(QWidget* parent, const QString& title, const QString& text) {
    current().showMessage(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void UserPrompts::warning(QWidget* parent, const QString& title, const QString& text) {
    current().showMessage(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void UserPrompts::critical(QWidget* parent, const QString& title, const QString& text) {
    current().showMessage(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool UserPrompts::question(QWidget* parent, const QString& title, const QString& text) {
    // Any answer but Yes, including the default No, gives false.
    return current().showMessage(parent, QMessageBox::Question, title, text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}
