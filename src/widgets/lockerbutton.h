#pragma once

// A push button whose face is a small picture followed by a text; heads the collapsible
// sections of the data pages, the picture showing whether the section is open.

#include <QPushButton>

class QLabel;

class LockerButton : public QPushButton {
    Q_OBJECT
public:
    explicit LockerButton(QWidget* parent = nullptr);

    // The picture is scaled into the fixed 12 x 12 image label.
    void setImageLabel(const QPixmap& pixmap);
    void setTextLabel(const QString& text);
    QLabel* textLabel() const { return m_textLabel; }

private:
    QLabel* m_imageLabel;
    QLabel* m_textLabel;
};
