#pragma once

// What became of every stream frame the serial side produced, one line each, so a long run
// can be checked frame by frame against what the host delivered:
//   <stamp> <message id> <fate>
// stamp: the frame's first four payload bytes as a little-endian number (the device time
// stamp of a measurement record, unique within a run); fate: intact, corrupted (sent with one
// bit flipped), dropped (lost on purpose) or unsent (the line was backed up).

#include <QByteArray>
#include <QFile>
#include <QString>

class SentLog {
public:
    enum Fate { Intact, Corrupted, Dropped, Unsent };

    // Starts a new log at path; false with *error set when the file cannot be created.
    bool open(const QString& path, QString* error);
    bool isOpen() const { return m_file.isOpen(); }
    // One line for this frame (as built, before any fault); nothing while no log is open.
    void record(const QByteArray& frame, Fate fate);

private:
    QFile m_file;
};
