#pragma once

// When a connection panel first lists its serial ports or CAN adapters: while it is being made
// (a panel on its own, whose list is there at once), or when its listDevices() is called (the
// main window calls it once it is on screen, so the listing never holds up its first paint).
enum class DeviceListing { WhileMade, OnRequest };
