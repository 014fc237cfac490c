/*
 * Builds the message shown when a serial port will not open: it asks portRefusal why the port was
 * refused and fills the port name into a translated text for that reason.
 */
#include "serialopenfailure.h"

#include "platform/portaccess.h"

#include <QCoreApplication>

QString serialOpenFailureText(const QString& portName) {
    switch (portRefusal(portName)) {
    case PortRefusal::AccessDenied:
        return QCoreApplication::translate(
                   "SerialOpenFailure",
                   "没有权限打开串口 %1。请把当前用户加入 dialout 组：sudo usermod -aG dialout $USER，"
                   "然后注销并重新登录")
            .arg(portName);
    case PortRefusal::Missing:
        return QCoreApplication::translate("SerialOpenFailure",
                                           "串口 %1 不存在，设备可能已被拔出，请检查连接")
            .arg(portName);
    // Unknown leaves the switch and falls through to the generic text, as any value not handled
    // above would.
    case PortRefusal::Unknown:
        break;
    }
    return QCoreApplication::translate("SerialOpenFailure", "串口被占用或者已经损坏");
}
