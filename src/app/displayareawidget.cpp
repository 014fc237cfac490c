/*
 * Holds every page the registry creates in one stack and brings the named one to the front. The
 * registry's created signal adds a page and records its position, and its change signal switches
 * to that position and saves the choice.
 */
#include "displayareawidget.h"

#include "displaywidgetsmanager.h"

#include "core/displayrecord.h"

#include <QGridLayout>
#include <QStackedWidget>

DisplayAreaWidget::DisplayAreaWidget(QWidget* parent) : QWidget(parent) {
    resize(1084, 389);
    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    m_stackedWidget = new QStackedWidget(this);
    m_stackedWidget->setObjectName("stackedWidget");
    grid->addWidget(m_stackedWidget, 0, 0);

    DisplayWidgetsManager* registry = DisplayWidgetsManager::instance();
    connect(registry, &DisplayWidgetsManager::SignalIsCreatedSucceed, this,
            &DisplayAreaWidget::slot_add_display_widget);
    connect(registry, &DisplayWidgetsManager::SignalChangeWidget, this,
            &DisplayAreaWidget::slot_remove_display_widget_at_frist);
}

void DisplayAreaWidget::slot_add_display_widget(bool isSucceed, QWidget* w, QString className) {
    if (!isSucceed) {
        return;
    }
    m_stackedWidget->addWidget(w);
    // count() after the add is the new page's 1-based position: the first page is stored as 1, and
    // the slot below subtracts one.
    m_positions.insert(className, m_stackedWidget->count());
}

void DisplayAreaWidget::slot_remove_display_widget_at_frist(QString className) {
    m_stackedWidget->setCurrentIndex(m_positions.value(className) - 1);
    DisplayRecord::instance().writeDisplay(className);
}
