/*
 * Builds a push button whose face is a picture label followed by a text label in a margin-free
 * horizontal layout; the setters only change what those two child labels show.
 */
#include "lockerbutton.h"

#include <QHBoxLayout>
#include <QLabel>

LockerButton::LockerButton(QWidget* parent)
    : QPushButton(parent), m_imageLabel(new QLabel(this)), m_textLabel(new QLabel(this)) {
    // The picture label is fixed at 12 x 12 and scales its contents, so any pixmap given later is
    // squeezed into that square.
    m_imageLabel->setFixedSize(12, 12);
    m_imageLabel->setScaledContents(true);
    m_imageLabel->setStyleSheet("QLabel{background-color:transparent;}");
    m_textLabel->setStyleSheet("QLabel{background-color:transparent;}");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_imageLabel);
    layout->addWidget(m_textLabel);
}

void LockerButton::setImageLabel(const QPixmap& pixmap) {
    m_imageLabel->setPixmap(pixmap);
}

void LockerButton::setTextLabel(const QString& text) {
    m_textLabel->setText(text);
}
