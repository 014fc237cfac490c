#pragma once

// Every modal message box and file chooser of the program goes through here, so tests can
// answer them instead of blocking on a real dialog.

#include <QMessageBox>
#include <QString>

class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    virtual QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon,
                                                    const QString& title, const QString& text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton);
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& path,
                                 const QString& filter);
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter);
    virtual QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir);

    // The prompts in use; the Qt dialogs unless a test installed its own.
    static UserPrompts& current();
    // Installs prompts (not owned); nullptr goes back to the Qt dialogs.
    static void install(UserPrompts* prompts);

    static void information(QWidget* parent, const QString& title, const QString& text);
    static void warning(QWidget* parent, const QString& title, const QString& text);
    static void critical(QWidget* parent, const QString& title, const QString& text);
    // Yes and No, default No; true for Yes.
    static bool question(QWidget* parent, const QString& title, const QString& text);
};
