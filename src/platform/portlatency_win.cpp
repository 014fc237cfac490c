/*
 * Finds the FTDI driver's registry entry whose PortName equals the port and sets its LatencyTimer
 * value to 2, after saving the value it replaces as OldLatencyTimer. The FTDIBUS key is searched
 * read-only and only the matching entry is reopened for writing, so a user without write access
 * learns that. Only a successful LatencyTimer write sets m_done; each other outcome emits a
 * message, so a later run tries again.
 */
#include "portlatency.h"

#include <windows.h>

PortLatency::PortLatency(const QString& portName, QObject* parent) : QObject(parent), m_portName(portName) {}

void PortLatency::run() {
    if (m_done)
        return;
    HKEY ftdiBus = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS", 0, KEY_READ,
                      &ftdiBus) != ERROR_SUCCESS) {
        Q_EMIT debugMessage(QStringLiteral(
            "FTDI drivers don't seem to be installed. Not attempting any FTDI latency tricks."));
        return;
    }

    HKEY device = nullptr;
    // Each subkey is one FTDI device, of which only instance 0000 is looked at.
    for (DWORD index = 0;; ++index) {
        wchar_t subkey[256];
        // Reset each round, since the call overwrites it with the length of the name it read; the
        // size is in characters.
        DWORD subkeyLength = 256;
        const LONG status =
            RegEnumKeyExW(ftdiBus, index, subkey, &subkeyLength, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS) {
            Q_EMIT errorMessage(QStringLiteral("Unexpected error while enumerating FTDI devices."));
            break;
        }
        const QString path =
            QStringLiteral("%1\\0000\\Device Parameters").arg(QString::fromWCharArray(subkey));
        HKEY parameters = nullptr;
        if (RegOpenKeyExW(ftdiBus, reinterpret_cast<LPCWSTR>(path.utf16()), 0, KEY_READ, &parameters) !=
            ERROR_SUCCESS)
            continue;
        wchar_t portName[64] = {};
        // Bytes, one character short: 64 characters are 128 bytes and 126 are offered, so the
        // zero-filled buffer stays terminated.
        DWORD size = sizeof(portName) - sizeof(wchar_t);
        const bool match = RegQueryValueExW(parameters, L"PortName", nullptr, nullptr,
                                            reinterpret_cast<LPBYTE>(portName), &size) == ERROR_SUCCESS &&
                           QString::fromWCharArray(portName) == m_portName;
        RegCloseKey(parameters);
        if (!match)
            continue;
        // Reopened with write access only once matched; if refused, device stays null and the
        // search ends.
        if (RegOpenKeyExW(ftdiBus, reinterpret_cast<LPCWSTR>(path.utf16()), 0, KEY_READ | KEY_WRITE,
                          &device) != ERROR_SUCCESS) {
            device = nullptr;
            Q_EMIT errorMessage(QStringLiteral("Port is an FTDI device, but we don't have administrator "
                                               "access to change the latency setting."));
        }
        break;
    }
    RegCloseKey(ftdiBus);
    // Null when nothing matched, the enumeration failed, or the match could not be opened for
    // writing.
    if (!device) {
        Q_EMIT debugMessage(
            QStringLiteral("Port %1 doesn't seem to be an FTDI device. No latency tricks will be attempted.")
                .arg(m_portName));
        return;
    }

    DWORD type = 0;
    DWORD latency = 0;
    DWORD size = sizeof(latency);
    if (RegQueryValueExW(device, L"LatencyTimer", nullptr, &type, reinterpret_cast<LPBYTE>(&latency),
                         &size) != ERROR_SUCCESS) {
        Q_EMIT errorMessage(QStringLiteral("Failed to read the %1 value for FTDI device %2")
                                .arg(QStringLiteral("LatencyTimer"), m_portName));
    } else if (type != REG_DWORD) {
        // Any type but REG_DWORD is reported with its numeric type code and left untouched.
        Q_EMIT errorMessage(QStringLiteral("%1 of %2 has unexpected type %3")
                                .arg(QStringLiteral("LatencyTimer"), m_portName)
                                .arg(type));
    } else if (latency == DWORD(kLatencyMs)) {
        Q_EMIT debugMessage(QStringLiteral("LatencyTimer for %1 has already been turned down to %2")
                                .arg(m_portName)
                                .arg(latency));
    } else if (RegSetValueExW(device, L"OldLatencyTimer", 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&latency), sizeof(latency)) != ERROR_SUCCESS) {
        Q_EMIT errorMessage(
            QStringLiteral("Failed to write key %1. Missing privileges?").arg("OldLatencyTimer"));
    } else {
        // Reached only once the old value is saved: a stored 16, say, leaves OldLatencyTimer 16
        // and then LatencyTimer 2.
        const DWORD wanted = kLatencyMs;
        if (RegSetValueExW(device, L"LatencyTimer", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&wanted),
                           sizeof(wanted)) == ERROR_SUCCESS)
            m_done = true;
        else
            Q_EMIT errorMessage(
                QStringLiteral("Failed to write key %1. Missing privileges?").arg("LatencyTimer"));
    }
    // Closed whichever branch ran; the FTDIBUS key was closed already.
    RegCloseKey(device);
}
