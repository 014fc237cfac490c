#pragma once

#include <QWidget>

// The pedestrian navigation page. Not built yet: an empty page until then.
class PeopleNavMainWidget : public QWidget {
    Q_OBJECT
public:
    explicit PeopleNavMainWidget(QWidget* parent = nullptr) : QWidget(parent) {}
};
