/*
 * Installs itself as the UserPrompts handler for its lifetime and records each message box and
 * file dialog instead of showing it. Boxes that offer both Yes and No get questionAnswer, others
 * their default button, and every file dialog returns chosenPath. toString lets QCOMPARE print
 * Message values when a comparison fails.
 */
#include "promptrecorder.h"

#include <QtTest>

PromptRecorder::PromptRecorder() {
    UserPrompts::install(this);
}

PromptRecorder::~PromptRecorder() {
    // Installs null, so the handler is not left pointing at this object once it is destroyed.
    UserPrompts::install(nullptr);
}

QMessageBox::StandardButton PromptRecorder::showMessage(QWidget*, QMessageBox::Icon icon,
                                                        const QString& title, const QString& text,
                                                        QMessageBox::StandardButtons buttons,
                                                        QMessageBox::StandardButton defaultButton) {
    messages.append({icon, title, text});
    // Only a box offering both Yes and No counts as a question; Yes alone or OK with Cancel
    // returns defaultButton.
    if (buttons.testFlag(QMessageBox::Yes) && buttons.testFlag(QMessageBox::No))
        return questionAnswer;
    return defaultButton;
}

QString PromptRecorder::saveFileName(QWidget*, const QString& caption, const QString&, const QString&) {
    fileCaptions << caption;
    return chosenPath;
}

QString PromptRecorder::openFileName(QWidget*, const QString& caption, const QString&, const QString&) {
    fileCaptions << caption;
    return chosenPath;
}

QString PromptRecorder::existingDirectory(QWidget*, const QString& caption, const QString&) {
    fileCaptions << caption;
    return chosenPath;
}

// Matches on exact text only; icon and title are ignored.
bool PromptRecorder::shown(const QString& text) const {
    for (const Message& message : messages)
        if (message.text == text)
            return true;
    return false;
}

bool PromptRecorder::Message::operator==(const Message& other) const {
    return icon == other.icon && title == other.title && text == other.text;
}

PromptRecorder::Message PromptRecorder::notConnectedError() {
    return {QMessageBox::Critical, "错误", "未成功连接设备"};
}

// QTest takes the returned char array and frees it after printing the failure.
char* toString(const PromptRecorder::Message& message) {
    return QTest::toString(
        QString("icon %1, \"%2\": \"%3\"").arg(int(message.icon)).arg(message.title, message.text));
}
