#pragma once

// The main window's display area: a stack holding every created page, one visible at a time.

#include <QHash>
#include <QString>
#include <QWidget>

class QStackedWidget;

class DisplayAreaWidget : public QWidget {
    Q_OBJECT
public:
    explicit DisplayAreaWidget(QWidget* parent = nullptr);

public Q_SLOTS:
    void slot_add_display_widget(bool isSucceed, QWidget* w, QString className);
    // Makes the page of that class the visible one and remembers it in display.json.
    void slot_remove_display_widget_at_frist(QString className);

private:
    QStackedWidget* m_stackedWidget;
    QHash<QString, int> m_positions; // class name -> 1-based position in the stack
};
