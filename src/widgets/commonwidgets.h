#pragma once

// Helpers shared across pages (the widget half; the Qt-Core half lives in core/commonfunctions.h).

#include <QPixmap>
#include <QSize>
#include <QString>

class QWidget;

namespace CommonFunctions {

// The image file scaled smoothly to fit size, keeping its aspect ratio; null when the file
// cannot be loaded.
QPixmap scaledPicture(const QString& imagePath, const QSize& size);

// Makes the widget apply its style sheet again, after a dynamic property it is styled by
// (such as "isConnected") changed.
void refreshStyle(QWidget* widget);

} // namespace CommonFunctions
