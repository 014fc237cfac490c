/*
 * The constructor collects "customLayout" containers; record() snapshots the geometry and font of
 * the registered widgets and of descendants of the masked kinds, plus the fonts of the font-only
 * widgets, into two hashes keyed by widget; rescale() recomputes the factors from the top widget's
 * current size and reapplies every snapshot scaled. Nothing is moved until record() has run, so
 * record() must come after the form reaches its designed layout. Fonts scale by the smaller of the
 * two window factors and by the screen factor.
 */
#include "layoutscaler.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

LayoutScaler::LayoutScaler(QWidget* topWidget, float designedWidth, float designedHeight)
    : m_topWidget(topWidget), m_designedWidth(designedWidth), m_designedHeight(designedHeight),
      m_screenFactor(96.0f / int(QGuiApplication::primaryScreen()->logicalDotsPerInch())) {
    QSet<QWidget*> containers;
    for (QWidget* child : m_topWidget->findChildren<QWidget*>()) {
        QWidget* parent = child->parentWidget();
        // Every child of a container visits it, so the set keeps each container to a single
        // registration.
        if (parent && parent->objectName().contains("customLayout") && !containers.contains(parent)) {
            containers.insert(parent);
            m_registered.append(parent);
            // Only direct children, and only their fonts are recorded here.
            for (QWidget* member : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                m_fontOnly.append(member);
                addFontOnlyEntry(member);
            }
        }
    }
}

void LayoutScaler::addGeometryEntry(QWidget* widget) {
    const auto existing = m_geometryEntries.constFind(widget);
    // An entry whose widget still exists is kept, so a later record() never overwrites the
    // designed geometry with an already scaled one; an entry whose widget was deleted reads null
    // and is replaced.
    if (existing != m_geometryEntries.constEnd() && existing->widget) {
        return;
    }
    m_geometryEntries.insert(
        widget,
        {widget, QRect(widget->x(), widget->y(), std::abs(widget->width()), std::abs(widget->height())),
         widget->font()});
}

void LayoutScaler::addFontOnlyEntry(QWidget* widget) {
    const auto existing = m_fontOnlyEntries.constFind(widget);
    if (existing != m_fontOnlyEntries.constEnd() && existing->widget) {
        return;
    }
    m_fontOnlyEntries.insert(widget, {widget, widget->geometry(), widget->font()});
}

template <class T> void LayoutScaler::recordKind(Kind kind) {
    // The mask starts at 0, so no kind is recorded until setKindMask() is called.
    if (!(m_kindMask & kind)) {
        return;
    }
    for (T* widget : m_topWidget->findChildren<T*>()) {
        addGeometryEntry(widget);
    }
}

void LayoutScaler::record() {
    for (QWidget* widget : qAsConst(m_registered)) {
        addGeometryEntry(widget);
    }
    // Font-only widgets registered by the owner are recorded too, not only the members of
    // "customLayout" containers taken at creation.
    for (QWidget* widget : qAsConst(m_fontOnly)) {
        addFontOnlyEntry(widget);
    }
    recordKind<QLabel>(Labels);
    recordKind<QComboBox>(ComboBoxes);
    recordKind<QAbstractButton>(Buttons);
    recordKind<QLineEdit>(LineEdits);
    m_recorded = true;
}

void LayoutScaler::rescale() {
    // For example a 1200×600 window designed at 1000×750 gives 1.2 horizontally, 0.8 vertically
    // and 0.8 for fonts.
    m_horizontalFactor = m_topWidget->width() / m_designedWidth;
    m_verticalFactor = m_topWidget->height() / m_designedHeight;
    m_fontFactor = std::min(m_horizontalFactor, m_verticalFactor);
    // The factors are updated even before record(), so horizontalFactor() follows the window size
    // either way.
    if (!m_recorded) {
        return;
    }
    for (const Entry& entry : qAsConst(m_geometryEntries)) {
        QWidget* widget = entry.widget;
        if (!widget) {
            continue;
        }
        // Sizes come from the recorded font, not the current one, so repeated rescales never
        // compound. A pixel-sized font reports a point size of -1, which gives a value of 0 or
        // less and is skipped by applyFontSize().
        applyFontSize(widget, int(entry.font.pointSizeF() * m_screenFactor));
        widget->setGeometry(int(entry.rect.x() * m_horizontalFactor), int(entry.rect.y() * m_verticalFactor),
                            int(entry.rect.width() * m_horizontalFactor),
                            int(entry.rect.height() * m_verticalFactor));
        if (auto* table = qobject_cast<QTableWidget*>(widget)) {
            // An empty table has no rows to share the height among.
            const int rows = table->rowCount();
            if (rows > 0) {
                // The viewport height after the new geometry, divided evenly: 200 px over 6 rows
                // gives 33 px each, leaving 2 px unused.
                const int rowHeight = table->viewport()->height() / rows;
                for (int row = 0; row < rows; ++row) {
                    table->setRowHeight(row, rowHeight);
                }
            }
        }
    }
    // Font-only widgets keep their geometry; only their font follows the factor.
    for (const Entry& entry : qAsConst(m_fontOnlyEntries)) {
        if (entry.widget) {
            applyFontSize(entry.widget, int(entry.font.pointSizeF() * m_screenFactor));
        }
    }
}

void LayoutScaler::applyFontSize(QWidget* widget, int pointSize) const {
    if (pointSize <= 0) {
        return;
    }
    float size = pointSize * m_fontFactor;

    if (qobject_cast<QTableWidget*>(widget)) {
        // Table fonts come from their style sheet and take the proportional size itself.
        QString styleSheet = widget->styleSheet();
        // Tables take floor(size) itself, at least 1, without the one point taken off other
        // widgets.
        const int tableSize = std::max(1, int(std::floor(size)));
        for (const char* selector : {"QTableWidget", "QHeaderView", "QHeaderView::section",
                                     "QTableWidget::item", "QTableWidget::item::selected"}) {
            // Matches a rule block for the selector containing "font: Npt;", with the number as
            // capture 1; replacing by capture positions leaves the rest of the block untouched.
            const QRegularExpression rule(
                QString(R"(%1\s*\{[^\}]*font:\s*([0-9]+)pt;[^\}]*\})").arg(QLatin1String(selector)));
            QList<QRegularExpressionMatch> matches;
            for (auto it = rule.globalMatch(styleSheet); it.hasNext();) {
                // Prepending reverses the order, so the last match comes first.
                matches.prepend(it.next());
            }
            // Back to front, so earlier positions stay valid.
            for (const QRegularExpressionMatch& match : qAsConst(matches)) {
                styleSheet.replace(match.capturedStart(1), match.capturedLength(1),
                                   QString::number(tableSize));
            }
        }
        widget->setStyleSheet(styleSheet);
        return;
    }

    // Other widgets get floor(size) - 1 points, at least 1: 12 × 0.8 = 9.6 gives 8 pt, and 1.9
    // gives 0, so size becomes 2 and the result is 1 pt.
    if (std::floor(size) - 1 < 1) {
        size = 2;
    }
    // This pattern needs at least one space after "font:", and every such occurrence is replaced;
    // a style sheet without a match falls through to setting the widget's font.
    static const QRegularExpression styleSheetFont(R"(font:\s+[0-9]+pt)");
    QString styleSheet = widget->styleSheet();
    if (styleSheet.contains(styleSheetFont)) {
        styleSheet.replace(styleSheetFont, QString("font: %1pt").arg(int(std::floor(size)) - 1));
        widget->setStyleSheet(styleSheet);
        return;
    }
    QFont font = widget->font();
    font.setPointSize(int(std::floor(size)) - 1);
    widget->setFont(font);
}
