#include "recordingfiles.h"

#include "core/ahrsrow.h"
#include "core/log.h"

void RecordingFiles::switchRecording(Slot slot, bool on, const QString& path, bool withText) {
    Recording& recording = m_recordings[slot];
    if (recording.file)
        recording.file->close();
    finishSidecar(recording);
    if (!on) {
        recording.raw = false;
        recording.text = false;
        return;
    }
    recording.file = std::make_unique<QFile>(path);
    recording.raw = true;
    recording.text = withText;
    startSidecar(recording, path);
}

void RecordingFiles::startSidecar(Recording& recording, const QString& path) {
    if (!m_sidecarSource)
        return;
    recording.sidecar = m_sidecarSource();
    recording.sidecar.utcStart = QDateTime::currentDateTimeUtc();
    recording.sidecarOpen = true;
    recording.integrity.reset();
    QString error;
    // A sidecar that cannot be written costs its description, never the recording.
    if (!recording.sidecar.write(path, &error)) {
        LOG_WARN() << error;
    }
}

void RecordingFiles::finishSidecar(Recording& recording) {
    if (!recording.sidecarOpen || !recording.file)
        return;
    recording.sidecarOpen = false;
    recording.sidecar.utcEnd = QDateTime::currentDateTimeUtc();
    recording.sidecar.linkIntegrity = recording.integrity.figures().toJson();
    QString error;
    if (!recording.sidecar.write(recording.file->fileName(), &error)) {
        LOG_WARN() << error;
    }
}

void RecordingFiles::countRecord(quint32 timeUs) {
    for (Recording& recording : m_recordings)
        if (recording.sidecarOpen)
            recording.integrity.addRecord(timeUs);
}

void RecordingFiles::countCrcError() {
    for (Recording& recording : m_recordings)
        if (recording.sidecarOpen)
            recording.integrity.addCrcError();
}

void RecordingFiles::writeRaw(const QByteArray& bytes) {
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (m_recordings[slot].raw && open(Slot(slot)))
            write(Slot(slot), bytes);
    }
}

void RecordingFiles::writeRow(const AhrsData& record) {
    Recording& recording = m_recordings[Main];
    if (!recording.text || !recording.file)
        return;
    if (!recording.file->isOpen()) {
        if (!open(Main))
            return;
        write(Main, ahrsRowHeader());
    }
    if (recording.text)
        write(Main, ahrsRow(record));
}

bool RecordingFiles::open(Slot slot) {
    QFile& file = *m_recordings[slot].file;
    // The user confirmed replacing an existing file in the save dialog: start it empty.
    if (file.isOpen() || file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    fail(slot);
    return false;
}

void RecordingFiles::write(Slot slot, const QByteArray& bytes) {
    QFile& file = *m_recordings[slot].file;
    if (file.write(bytes) != bytes.size() || !file.flush())
        fail(slot);
}

void RecordingFiles::fail(Slot slot) {
    Recording& recording = m_recordings[slot];
    const QString path = recording.file->fileName();
    const QString reason = recording.file->errorString();
    finishSidecar(recording);
    recording.file.reset();
    recording.raw = false;
    recording.text = false;
    if (m_onFailure)
        m_onFailure(slot, path, reason);
}
