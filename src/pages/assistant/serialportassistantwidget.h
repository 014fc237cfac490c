#pragma once

#include <QWidget>

// The serial port assistant page. Not built yet: an empty page until then.
class SerialPortAssistantWidget : public QWidget {
    Q_OBJECT
public:
    explicit SerialPortAssistantWidget(QWidget* parent = nullptr) : QWidget(parent) {}
};
