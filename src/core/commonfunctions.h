#pragma once

// Helpers shared across pages and workers (the Qt-Core half; the widget half lives in
// widgets/commonwidgets.h).

#include <QList>
#include <QStringList>
#include <functional>
#include <limits>

class QFile;

namespace CommonFunctions {

// Waits ms milliseconds in a local event loop, so the calling thread keeps handling its events
// (serial bytes, timers, queued signals) meanwhile. False when the thread was told to quit: its
// local loops then return at once, so a caller that loops on waits must stop instead of spinning.
bool delayMs(int ms);

// A sequence that waits for the module ends the process (logging "强制退出", exit code 10) once
// the program is quitting: nothing it waits for will come.
void exitIfAppClosing();

// The system clock in milliseconds since the epoch; the command sequences' deadlines use it.
qint64 nowMs();

// How a bounded wait of a command sequence ended.
enum class WaitEnd { Met, DeadlinePassed, Aborted, GaveUp };

struct BoundedWait {
    qint64 deadlineMs = 0;                          // on the nowMs() clock
    int pauseMs = 0;                                // local event loop before each step; 0 for none
    std::function<bool()> met;                      // what the sequence waits for
    std::function<bool()> aborted;                  // optional: the user called the sequence off
    std::function<void()> step;                     // optional: after each pause (poll the port, send again)
    int maxSteps = std::numeric_limits<int>::max(); // gives up once more steps than this ran
};

// While the condition is not met and the deadline has not passed: ends the process with exit
// code 10 when the program is quitting (a sequence must not hold the closing application),
// stops when aborted, pauses, runs the step. steps counts the steps run, so two waits can
// share one budget by passing the same counter.
WaitEnd waitUntil(const BoundedWait& wait, int& steps);
WaitEnd waitUntil(const BoundedWait& wait);

// Appends rows to a CSV file in GBK, fields joined with "," and each row ended by a line feed.
// The file must have a name; it is opened write-only in text mode unless already open and is
// left open for further rows. Returns false when the file has no name or cannot be opened.
bool writeCsvRows(QFile& file, const QList<QStringList>& rows);

// Writes the bytes to path whole or not at all: a regular file is replaced only once every
// byte is written; a device or pipe (which replacing would remove) is written in place, and
// its refusal reported. False with *error set to the system's reason.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error);

} // namespace CommonFunctions
