#pragma once

// Helpers shared across pages and workers (the Qt-Core half; the widget half lives in
// widgets/commonwidgets.h).

#include <QList>
#include <QStringList>

class QFile;

namespace CommonFunctions {

// Waits ms milliseconds in a local event loop, so the calling thread keeps handling its events
// (serial bytes, timers, queued signals) meanwhile.
void delayMs(int ms);

// A sequence that waits for the module ends the process (logging "强制退出", exit code 10) once
// the program is quitting: nothing it waits for will come.
void exitIfAppClosing();

// Appends rows to a CSV file in GBK, fields joined with "," and each row ended by a line feed.
// The file must have a name; it is opened write-only in text mode unless already open and is
// left open for further rows. Returns false when the file has no name or cannot be opened.
bool writeCsvRows(QFile& file, const QList<QStringList>& rows);

} // namespace CommonFunctions
