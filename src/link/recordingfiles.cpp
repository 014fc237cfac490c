#include "recordingfiles.h"

#include "core/ahrsrow.h"

namespace {

// The user confirmed replacing an existing file in the save dialog: start it empty.
bool openForRecording(QFile& file) {
    return file.isOpen() || file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

} // namespace

void RecordingFiles::switchRecording(Slot slot, bool on, const QString& path, bool withText) {
    Recording& recording = m_recordings[slot];
    if (!on) {
        if (recording.file)
            recording.file->close();
        recording.raw = false;
        recording.text = false;
        return;
    }
    recording.file = std::make_unique<QFile>(path);
    recording.raw = true;
    recording.text = withText;
}

void RecordingFiles::writeRaw(const QByteArray& bytes) {
    for (Recording& recording : m_recordings) {
        if (!recording.raw || !recording.file || !openForRecording(*recording.file))
            continue;
        recording.file->write(bytes);
        recording.file->flush();
    }
}

void RecordingFiles::writeRow(const AhrsData& record) {
    Recording& recording = m_recordings[Main];
    if (!recording.text || !recording.file)
        return;
    if (!recording.file->isOpen()) {
        if (!openForRecording(*recording.file))
            return;
        recording.file->write(ahrsRowHeader());
    }
    recording.file->write(ahrsRow(record));
}
