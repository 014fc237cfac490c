#pragma once

// Ending a worker thread without letting a stuck worker hang the caller (a window's close,
// a command's exit).

class QThread;

// Long enough for a worker to finish a port close or a file flush.
constexpr int kThreadStopTimeoutMs = 3000;

// Asks thread to quit and waits at most timeoutMs; returns whether it ended. A thread that
// ended is deleted here. One that did not is logged, taken from its parent and left to delete
// itself when it finally finishes: never deleted while it runs, never terminated. Objects
// living in the thread go with it when connected to its finished() -> deleteLater.
bool stopThreadWithin(QThread* thread, int timeoutMs);
