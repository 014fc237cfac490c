#pragma once

// A read-out of a live page: a fixed caption and a value that changes several times a second.
// A plain label measures its whole text again at every change (the full-width colon of the
// captions makes that a font fall-back each time) and the page's layout asks for it; this one
// measures the caption once per font and adds the advances of the value's characters.

#include <QLabel>

class ReadoutLabel : public QLabel {
public:
    ReadoutLabel(const QString& caption, const QString& value, QWidget* parent = nullptr);

    void showValue(const QString& value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    QString m_caption;
    QString m_value;
    mutable QSize m_captionSize; // invalid until measured in the current font
};
