/*
 * Loads an image scaled to fit a size, and re-polishes a widget so its style sheet rules are
 * matched again.
 */
#include "commonwidgets.h"

#include <QStyle>
#include <QWidget>

namespace CommonFunctions {

QPixmap scaledPicture(const QString& imagePath, const QSize& size) {
    const QPixmap picture(imagePath);
    if (picture.isNull()) {
        return picture;
    }
    return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void refreshStyle(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace CommonFunctions
