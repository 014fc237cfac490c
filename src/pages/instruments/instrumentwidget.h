#pragma once

#include <QWidget>

// The instrument page: attitude indicator and compass. Not built yet: an empty page until then.
class InstrumentWidget : public QWidget {
    Q_OBJECT
public:
    explicit InstrumentWidget(QWidget* parent = nullptr) : QWidget(parent) {}
};
