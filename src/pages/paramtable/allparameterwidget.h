#pragma once

#include <QWidget>

// The all-parameter page. Not built yet: an empty page until then.
class AllParameterWidget : public QWidget {
    Q_OBJECT
public:
    explicit AllParameterWidget(QWidget* parent = nullptr) : QWidget(parent) {}
};
