#pragma once

// The worker's recording files: the main one, which takes the raw byte stream and text rows
// of measurement records, and three that take the raw byte stream only. A file is opened at
// its first write. A recording whose file cannot be opened or written stops at once and is
// reported once, so data is never lost without the user knowing.

#include "core/linkintegrity.h"
#include "core/payloadrecords.h"
#include "core/recordingsidecar.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <memory>

class RecordingFiles {
public:
    // In the order raw bytes are written.
    enum Slot { Main, PeopleNav, Assistant, Imu33, SlotCount };
    // Told the file and the system's reason when a recording failed and was stopped.
    using FailureHandler = std::function<void(Slot slot, const QString& path, const QString& reason)>;

    // What a new recording's sidecar says (the start time is set here).
    using SidecarSource = std::function<RecordingSidecar()>;

    void setFailureHandler(FailureHandler handler) { m_onFailure = std::move(handler); }
    void setSidecarSource(SidecarSource sidecar) { m_sidecarSource = std::move(sidecar); }

    // On: a new file named path replaces the slot's file, raw bytes on, text rows as asked.
    // Off: the file is closed, raw bytes and text rows off.
    void switchRecording(Slot slot, bool on, const QString& path, bool withText);
    // The bytes of one read, to every file recording raw bytes, flushed. A recording's sidecar
    // counts the measurement records and CRC failures in the bytes it wrote, cut into frames as
    // decoding the file will cut them: from its own first record, not from when the link opened,
    // and at its end also the frames a rejected frame still held.
    void writeRaw(const QByteArray& bytes);
    // One text row of a measurement record, to the main file when it takes text rows, flushed;
    // the header goes first when the file opens.
    void writeRow(const AhrsData& record);

private:
    class WrittenFrames;
    struct Recording {
        Recording();
        ~Recording();

        std::unique_ptr<QFile> file;
        bool raw = false;
        bool text = false;
        bool sidecarOpen = false; // its sidecar still waits for the end figures
        RecordingSidecar sidecar;
        LinkIntegrity integrity;
        std::unique_ptr<WrittenFrames> frames; // the written bytes, cut into frames
    };

    // Writes and flushes; on failure the recording is stopped and reported.
    void write(Slot slot, const QByteArray& bytes);
    bool open(Slot slot);
    void fail(Slot slot);
    void startSidecar(Recording& recording, const QString& path);
    void finishSidecar(Recording& recording);
    static void countFrames(Recording& recording, const QByteArray& bytes);

    Recording m_recordings[SlotCount];
    FailureHandler m_onFailure;
    SidecarSource m_sidecarSource;
};
