#pragma once

#include <QCoreApplication>
#include <QString>

// The firmware page's helpers speak in the page's own translation context.
namespace FirmwarePageText {
inline QString tr(const char* text) {
    return QCoreApplication::translate("FirmwareUpgradeWidget", text);
}
} // namespace FirmwarePageText
