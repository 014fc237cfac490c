#pragma once

// Makes a form laid out at fixed designed positions follow the size of its window: recorded
// child widgets are moved, resized and given fonts in proportion to the window's stretch.

#include <QFont>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

class LayoutScaler {
public:
    // Kinds of descendants recorded automatically.
    enum Kind : quint32 { Labels = 1, Buttons = 2, LineEdits = 4, ComboBoxes = 8, AllKinds = 15 };

    // Notes the designed size and the screen's text scaling, and takes every container whose
    // object name contains "customLayout": the container is registered, its direct children get
    // their fonts scaled.
    LayoutScaler(QWidget* topWidget, float designedWidth, float designedHeight);

    void setKindMask(quint32 mask) { m_kindMask = mask; }
    void registerWidget(QWidget* widget) { m_registered.append(widget); }
    void registerFontOnlyWidget(QWidget* widget) { m_fontOnly.append(widget); }

    // Remembers the current geometry and font of the registered widgets and of the descendants of
    // the kinds in the mask, and the font of the font-only widgets.
    void record();
    // Called from the owner's resize handler.
    void rescale();

    float horizontalFactor() const { return m_horizontalFactor; }

private:
    struct Entry {
        QPointer<QWidget> widget; // a recorded widget may be deleted before its form
        QRect rect;
        QFont font;
    };

    void addGeometryEntry(QWidget* widget);
    void addFontOnlyEntry(QWidget* widget);
    template <class T> void recordKind(Kind kind);
    void applyFontSize(QWidget* widget, int pointSize) const;

    QWidget* m_topWidget;
    QHash<QWidget*, Entry> m_geometryEntries;
    QHash<QWidget*, Entry> m_fontOnlyEntries;
    QList<QWidget*> m_registered;
    QList<QWidget*> m_fontOnly;
    quint32 m_kindMask = 0;
    float m_horizontalFactor = 1.0f;
    float m_verticalFactor = 1.0f;
    float m_fontFactor = 1.0f;
    float m_designedWidth;
    float m_designedHeight;
    float m_screenFactor;
    bool m_recorded = false;
};
