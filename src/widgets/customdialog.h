#pragma once

#include <QDialog>

// Base of the tool dialogs: a window with a close button and no context-help button that
// announces its closing, so the page registry can forget it. Every way of closing ends in done():
// the window button (through reject), Esc, "取消" and accept alike.
class CustomDialog : public QDialog {
    Q_OBJECT
public:
    explicit CustomDialog(QWidget* parent = nullptr);

Q_SIGNALS:
    void SignalCloseDialog();

protected:
    void done(int result) override;
};
