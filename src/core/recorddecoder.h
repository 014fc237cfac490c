#pragma once

// Offline decoding of a recorded stream (a raw capture of the module's serial output) into
// comma-separated text rows. Shared by the decoding dialog's worker and dazirarav-cli.

#include "protocolids.h"

#include <QIODevice>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// Cuts recorded bytes into CRC-checked frames with the receive machine's look-back, so a
// recording decodes into the frames the live link found (AA AA 55 ... starts a frame at the
// second 0xAA, as live), and writes the header chosen by the first good frame, then one text row
// per recognised frame, the first one included. Turning frames into text costs more than finding
// them: a second thread writes the rows of a long recording while the caller's thread cuts the
// next frames, handing them over in batches.
class RecordDecoder {
public:
    enum DecodeType : quint16 {
        Ahrs = 0,           // the only type the dialog offers
        FramesOnly = 0xFFFF // no output file: the frames go to the frame handler only
    };
    // Told every CRC-valid frame, in stream order, before it is written.
    using FrameHandler = std::function<void(quint16 id, const quint8* payload, quint32 length)>;

    // The output file is created only when the first good frame arrives.
    RecordDecoder(const QString& outputPath, quint16 decodeType);
    ~RecordDecoder();
    RecordDecoder(const RecordDecoder&) = delete;
    RecordDecoder& operator=(const RecordDecoder&) = delete;

    void setFrameHandler(FrameHandler handler) { m_onFrame = std::move(handler); }

    // Feeds recorded bytes in order; a frame may span any number of calls.
    void feed(const quint8* data, quint32 count);
    // The recording has ended: the intact frames hidden behind one its end cut short (a
    // corrupted length that claims more bytes than are left) are decoded too.
    void finish();
    // A file whose first 4 MiB hold no intact frame is no recording, however long it is.
    static constexpr qint64 kRecordingProbeBytes = 4 * 1024 * 1024;
    enum FeedResult { ReadToEnd, ReadFailed, NotARecording };
    // Feeds all that is left to read in input, then finishes. ReadFailed when a read fails: what
    // follows it is not decoded, and input.errorString() tells why. NotARecording as soon as the
    // probe's bytes have passed without an intact frame.
    FeedResult feedToEnd(QIODevice& input);
    // The byte offset in the fed stream of the frame being handed to the frame handler.
    quint64 frameOffset() const { return m_frameOffset; }
    // Hands the rows decoded so far to the output file, if it is open, and returns once they
    // are written.
    void flush();
    // Flushes and closes the output file.
    void close();

    quint32 okCount() const { return m_okCount; }
    // Frames rejected by their CRC.
    quint32 errorCount() const { return m_errorCount; }
    // Why rows were lost (the output could not be opened or written); empty when none were. Up to
    // date after flush() and close().
    QString outputError() const;

private:
    class Frames;
    class Rows;

    // A frame that passed its CRC (intact) or failed it.
    // scannedTo: the stream offset the parser has taken bytes up to.
    void frameResult(bool intact, quint64 scannedTo);

    const quint16 m_decodeType;
    quint32 m_okCount = 0;
    quint32 m_errorCount = 0;
    std::unique_ptr<Frames> m_frames;
    std::unique_ptr<Rows> m_rows; // none for FramesOnly
    FrameHandler m_onFrame;
    quint64 m_fed = 0; // bytes fed before the current call
    quint64 m_frameOffset = 0;
};

// "<destDir>/output_<name>.txt", name being the source's file name up to its last "."
// (all of it when it has none).
QString decodeOutputPath(const QString& source, const QString& destDir);

struct DecodeOutcome {
    // ReadFailed: the source broke off with a read error; what came before it was decoded.
    enum Result { Decoded, NoFrames, SourceUnreadable, ReadFailed };
    Result result = NoFrames;
    quint32 okCount = 0;
    quint32 errorCount = 0;
    QString outputPath;
    QString outputError; // rows were lost: the output could not be opened or written
    QString finalText;   // the status shown when the decode has ended
};

struct DecodeCallbacks {
    // Progress in percent: at report points and 100 at the end of a decode that read its source.
    std::function<void(int percent)> progress;
    // The running status "正在解码中..，..." at report points.
    std::function<void(const QString& text)> status;
};

// Decodes the whole source into decodeOutputPath(source, destDir). Reports come at 1000-byte
// boundaries, the first one at byte 1000 and then no more than one every 50 ms; the output is
// flushed at the same points. The stop flag is tested after every report and otherwise at least
// every 64 KiB, so a stop raised by a report handler takes effect before the next byte.
DecodeOutcome decodeRecordedFile(const QString& source, const QString& destDir, quint16 decodeType,
                                 const std::atomic<bool>& stop, const DecodeCallbacks& callbacks = {});
// The same from an open device of sourceSize bytes (0 when unknown) into outputPath.
DecodeOutcome decodeRecordedStream(QIODevice& input, quint64 sourceSize, const QString& outputPath,
                                   quint16 decodeType, const std::atomic<bool>& stop,
                                   const DecodeCallbacks& callbacks = {});
