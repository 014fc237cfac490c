#pragma once

// The CAN layer a fresh installation uses: the adapter vendor's library on Windows
// ("peakcan"), the kernel's own SocketCAN driver on Linux ("socketcan"), which gives the
// USB-CAN adapter a network interface (can0) without the vendor's library.

#include <QString>

QString defaultCanPlugin();
