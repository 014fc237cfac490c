#pragma once

// Answers the program's message boxes and file choosers in tests, and keeps what was asked.

#include "widgets/userprompts.h"

#include <QList>

class PromptRecorder : public UserPrompts {
public:
    struct Message {
        QMessageBox::Icon icon;
        QString title;
        QString text;

        bool operator==(const Message& other) const;
    };
    // The error a page shows when asked to record, or to act on data, before the device sent any.
    static Message notConnectedError();

    // Installs itself for its lifetime.
    PromptRecorder();
    ~PromptRecorder() override;

    QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& path,
                         const QString& filter) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) override;

    // True when a message with this text was shown.
    bool shown(const QString& text) const;

    QList<Message> messages;
    QStringList fileCaptions;
    // Answer to questions; file choosers answer chosenPath (empty: cancelled).
    QMessageBox::StandardButton questionAnswer = QMessageBox::No;
    QString chosenPath;
};

// For test failure output.
char* toString(const PromptRecorder::Message& message);
