#include "recordingfiles.h"

#include "core/ahrsrow.h"
#include "core/frameparser.h"
#include "core/log.h"

#include <QtEndian>

// Cuts the written bytes into frames as the file's decoder will, without the live link's log
// lines: the live parser has logged these frames already.
class RecordingFiles::WrittenFrames : public FrameParser {
private:
    void lengthRead() override {}
    void crcFailed() override {}
};

RecordingFiles::Recording::Recording() = default;
RecordingFiles::Recording::~Recording() = default;

namespace {
// Counts one result of frames into integrity: an intact measurement record by its time stamp, or
// a CRC failure.
void count(FrameParser& frames, FrameParser::Result result, LinkIntegrity& integrity) {
    if (result == FrameParser::CrcError)
        integrity.addCrcError();
    else if (frames.id() == DeviceMessage::AhrsData && frames.length() >= 4)
        integrity.addRecord(qFromLittleEndian<quint32>(frames.payload()));
}
} // namespace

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
    recording.frames = std::make_unique<WrittenFrames>();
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
    if (recording.frames) {
        // The file ends here: a frame still waiting for bytes is rejected and what it held is
        // found again, as the decoder does at the end of the file.
        WrittenFrames& frames = *recording.frames;
        frames.finish([&](FrameParser::Result result) { count(frames, result, recording.integrity); });
        recording.frames.reset();
    }
    recording.sidecar.utcEnd = QDateTime::currentDateTimeUtc();
    recording.sidecar.linkIntegrity = recording.integrity.figures().toJson();
    QString error;
    if (!recording.sidecar.write(recording.file->fileName(), &error)) {
        LOG_WARN() << error;
    }
}

void RecordingFiles::writeRaw(const QByteArray& bytes) {
    for (int slot = 0; slot < SlotCount; ++slot) {
        Recording& recording = m_recordings[slot];
        if (!recording.raw || !open(Slot(slot)))
            continue;
        write(Slot(slot), bytes);
        if (recording.sidecarOpen && recording.frames)
            countFrames(recording, bytes);
    }
}

void RecordingFiles::countFrames(Recording& recording, const QByteArray& bytes) {
    WrittenFrames& frames = *recording.frames;
    frames.feed(reinterpret_cast<const quint8*>(bytes.constData()), bytes.size(),
                [&](FrameParser::Result result) { count(frames, result, recording.integrity); });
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
