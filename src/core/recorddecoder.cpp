#include "recorddecoder.h"

#include "frameparser.h"
#include "frames.h"
#include "log.h"
#include "numbertext.h"
#include "payloadrecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr quint8 kSync1 = 0xAA;
constexpr quint8 kSync2 = 0x55;
// Frames go to the row writer in batches of about this many payload bytes, a few batches at most
// waiting: a few MiB in all, text included.
constexpr size_t kBatchPayloadBytes = 64 * 1024;
constexpr size_t kBatchFrames = 4096;
constexpr size_t kQueuedBatches = 4;
constexpr quint64 kReportBytes = 1000;
constexpr qint64 kReportIntervalMs = 50;
constexpr qint64 kReadBlockSize = 1024 * 1024;
// Bytes fed at once between report points; a stop is seen within them.
constexpr quint64 kUnreportedPiece = 64 * 1024 - kReportBytes;

#pragma pack(push, 1)

// Payload of id 0x0003: the AHRS record followed by the magnetometer.
struct AhrsMagRecord {
    AhrsData ahrs;
    float mx, my, mz;
};
static_assert(sizeof(AhrsMagRecord) == 56, "AhrsMagRecord is 56 bytes");

struct UwbFrameNode {
    quint32 id;
    float dis, fp_rssi, rx_rssi;
};
static_assert(sizeof(UwbFrameNode) == 16, "UwbFrameNode is 16 bytes");

struct UwbPassNode {
    quint32 id, time_us;
    qint32 lat, lon, alt, calcul_lat, calcul_lon, calcul_alt;
    quint8 unused[38];
};
static_assert(sizeof(UwbPassNode) == 70, "UwbPassNode is 70 bytes");

// First 1162 payload bytes of id 0x0109; the unused ranges are never written out.
struct GpsUwbRecord {
    quint32 time_us;
    quint8 unused4[4];
    float gyrox, gyroy, gyroz;
    float accx, accy, accz;
    float temperature, baro;
    float mx, my, mz;
    quint8 unused52[4];
    quint32 gps_recv_time_us;
    quint8 unused60[8];
    quint8 gps_fixtype, gps_numSV;
    qint32 gps_lat, gps_lon, gps_alt;
    float gps_vn, gps_ve, gps_vd;
    float gps_hacc, gps_vacc, gps_sacc, gps_headacc;
    float gps_pdop;
    quint8 unused114[16];
    UwbFrameNode frameNodes[10];
    quint8 unused290[32];
    UwbPassNode passNodes[10];
    quint8 unused1022[140];
};
static_assert(sizeof(GpsUwbRecord) == 1162, "GpsUwbRecord is 1162 bytes");
static_assert(offsetof(GpsUwbRecord, gps_fixtype) == 68 && offsetof(GpsUwbRecord, gps_pdop) == 110 &&
                  offsetof(GpsUwbRecord, frameNodes) == 130 && offsetof(GpsUwbRecord, passNodes) == 322,
              "GpsUwbRecord offsets");

#pragma pack(pop)

const std::string& shortHeader() {
    static const std::string header =
        "%time_us,accx,accy,accz,gyrox,gyroy,gyroz,temperature,roll,pitch,yaw,mx,my,mz\n";
    return header;
}

// 146 names, each followed by "," (the last one too).
std::string makeLongHeader() {
    std::string header = "%time_us,accx,accy,accz,gyrox,gyroy,gyroz,temperature,baro,mx,my,mz,";
    for (const char* name : {"recv_time_us", "fixtype", "numSV", "lat", "lon", "alt", "vn", "ve", "vd",
                             "hacc", "vacc", "sacc", "headacc", "pdop"})
        header += std::string("gps.") + name + ',';
    for (int k = 1; k <= 10; ++k) {
        for (const char* name : {"id", "dis", "fp_rssi", "rx_rssi"})
            header += "uwb_frameNode" + std::to_string(k) + '.' + name + ',';
    }
    for (int k = 1; k <= 10; ++k) {
        for (const char* name :
             {"id", "time_us", "lat", "lon", "alt", "calcul_lat", "calcul_lon", "calcul_alt"})
            header += "uwb_passNode" + std::to_string(k) + '.' + name + ',';
    }
    return header + '\n';
}

const std::string& longHeader() {
    static const std::string header = makeLongHeader();
    return header;
}

// Row fields, each followed by ","; the row's end replaces the last one.
struct FieldWriter {
    char* p;
    void u(quint32 v) { p = numbertext::writeUInt(p, v), *p++ = ','; }
    void i(qint32 v) { p = numbertext::writeInt(p, v), *p++ = ','; }
    void f(float v) { p = numbertext::writeFloat(p, v), *p++ = ','; }
    char* end() {
        p[-1] = '\n';
        return p;
    }
};

// Room for a row of so many fields: each number and its "," with the number's scratch bytes.
constexpr size_t rowRoom(size_t fields) {
    return fields * (numbertext::kMaxLength + 1);
}

// The payload bytes the row of a frame reads (0: the id writes no row), and the room it takes.
quint32 rowPayloadBytes(quint16 id) {
    switch (id) {
    case DeviceMessage::AhrsData:
    case DeviceMessage::RecordedAhrsMag:
        return sizeof(AhrsMagRecord);
    case DeviceMessage::RecordedGpsUwb:
        return sizeof(GpsUwbRecord);
    default:
        return 0;
    }
}

size_t rowTextRoom(quint16 id) {
    switch (id) {
    case DeviceMessage::AhrsData:
    case DeviceMessage::RecordedAhrsMag:
        return rowRoom(14);
    case DeviceMessage::RecordedGpsUwb:
        return rowRoom(146);
    default:
        return 0;
    }
}

// Fields are read at fixed offsets; bytes beyond a short payload read as zero, never as a
// previous frame's leftovers.
char* writeAhrsRow(char* out, const quint8* payload, quint32 length, bool withMag) {
    const AhrsMagRecord r = recordFromBytes<AhrsMagRecord>(payload, length);
    FieldWriter w{out};
    w.u(r.ahrs.time_us);
    w.f(r.ahrs.accX), w.f(r.ahrs.accY), w.f(r.ahrs.accZ);
    w.f(r.ahrs.gyroX), w.f(r.ahrs.gyroY), w.f(r.ahrs.gyroZ);
    w.f(r.ahrs.Temperature);
    w.f(r.ahrs.roll), w.f(r.ahrs.pitch), w.f(r.ahrs.yaw);
    if (withMag)
        w.f(r.mx), w.f(r.my), w.f(r.mz);
    return w.end();
}

char* writeGpsUwbRow(char* out, const quint8* payload, quint32 length) {
    const GpsUwbRecord r = recordFromBytes<GpsUwbRecord>(payload, length);
    FieldWriter w{out};
    w.u(r.time_us);
    w.f(r.accx), w.f(r.accy), w.f(r.accz);
    w.f(r.gyrox), w.f(r.gyroy), w.f(r.gyroz);
    w.f(r.temperature), w.f(r.baro);
    w.f(r.mx), w.f(r.my), w.f(r.mz);
    w.u(r.gps_recv_time_us);
    w.u(r.gps_fixtype), w.u(r.gps_numSV);
    w.i(r.gps_lat), w.i(r.gps_lon), w.i(r.gps_alt);
    w.f(r.gps_vn), w.f(r.gps_ve), w.f(r.gps_vd);
    w.f(r.gps_hacc), w.f(r.gps_vacc), w.f(r.gps_sacc), w.f(r.gps_headacc);
    w.f(r.gps_pdop);
    for (const UwbFrameNode& n : r.frameNodes)
        w.u(n.id), w.f(n.dis), w.f(n.fp_rssi), w.f(n.rx_rssi);
    for (const UwbPassNode& n : r.passNodes) {
        w.u(n.id), w.u(n.time_us);
        w.i(n.lat), w.i(n.lon), w.i(n.alt), w.i(n.calcul_lat), w.i(n.calcul_lon), w.i(n.calcul_alt);
    }
    return w.end();
}

QString decodeTr(const char* text) {
    return QCoreApplication::translate("WorkerThreadDecode", text);
}

QString countsText(const char* lead, quint32 errorCount, quint32 okCount) {
    return decodeTr(lead) + QString::number(errorCount) +
           QCoreApplication::translate("WorkerThreadDecode", ",解码成功数：") + QString::number(okCount);
}

// A source that grows while it is read, or reports no size (a pipe), never goes past 100.
int percentOf(quint64 bytesRead, quint64 fileSize) {
    return int(float(bytesRead) / float(std::max(fileSize, bytesRead)) * 100.0f);
}

} // namespace

// The receive machine with the decoder's own log lines.
class RecordDecoder::Frames : public FrameParser {
public:
    Frames() : FrameParser(kSync1, kSync2, Clock::system()) {}

private:
    void lengthRead() override {}
    void crcFailed() override {
        LOG_DEBUG() << QStringLiteral("失败%1,%2,%3").arg(receivedCrc()).arg(runningCrc()).arg(length());
    }
    void secondSyncFailed() override { LOG_DEBUG() << "sync failed"; }
    void lengthRejected() override { LOG_DEBUG() << "length failed"; }
};

// The header and rows in the output file, in frame order. Batches are formatted and written by a
// thread of its own while the parser finds the next frames; when that thread falls behind, the
// parser formats its batch itself before handing it over, so both threads share the formatting.
class RecordDecoder::Rows {
    // Intact frames on their way from the parser to the output file: each frame's id and the
    // payload bytes its row reads, then, once formatted, the rows.
    struct Batch {
        struct Frame {
            quint16 id;
            quint32 length; // payload bytes kept
            size_t at;      // where they are in payloads
        };
        std::vector<Frame> frames;
        std::vector<quint8> payloads;
        size_t textRoom = 0;
        std::unique_ptr<char[]> text;
        size_t textCapacity = 0;
        size_t textSize = 0;
        std::vector<size_t> rowEnds; // where each frame's row ends in text
        bool formatted = false;

        void add(quint16 id, const quint8* payload, quint32 length) {
            const quint32 kept = std::min(length, rowPayloadBytes(id));
            frames.push_back({id, kept, payloads.size()});
            payloads.insert(payloads.end(), payload, payload + kept);
            textRoom += rowTextRoom(id);
        }
        bool full() const { return payloads.size() >= kBatchPayloadBytes || frames.size() >= kBatchFrames; }

        void format() {
            if (formatted)
                return;
            if (textCapacity < textRoom) {
                text.reset(new char[textRoom]);
                textCapacity = textRoom;
            }
            rowEnds.resize(frames.size());
            char* p = text.get();
            for (size_t i = 0; i < frames.size(); ++i) {
                const Frame& f = frames[i];
                const quint8* payload = payloads.data() + f.at;
                switch (f.id) {
                case DeviceMessage::AhrsData:
                    p = writeAhrsRow(p, payload, f.length, false);
                    break;
                case DeviceMessage::RecordedAhrsMag:
                    p = writeAhrsRow(p, payload, f.length, true);
                    break;
                case DeviceMessage::RecordedGpsUwb:
                    p = writeGpsUwbRow(p, payload, f.length);
                    break;
                default:
                    break;
                }
                rowEnds[i] = size_t(p - text.get());
            }
            textSize = size_t(p - text.get());
            formatted = true;
        }

        void clear() {
            frames.clear();
            payloads.clear();
            textRoom = textSize = 0;
            formatted = false;
        }
    };

public:
    explicit Rows(const QString& outputPath) : m_output(outputPath), m_batch(std::make_unique<Batch>()) {}
    ~Rows() { close(); }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    void add(quint16 id, const quint8* payload, quint32 length) {
        m_batch->add(id, payload, length);
        if (m_batch->full())
            handOver();
    }

    // Returns once every row so far is in the file.
    void flush() {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The writer leaves a batch in the queue until it is written.
            m_changed.wait(lock, [this] { return m_queue.empty(); });
        }
        // Nothing is left to the writer: the rest goes out from here.
        m_batch->format();
        write(*m_batch);
        m_batch->clear();
    }

    void close() {
        flush();
        if (m_writer.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_closing = true;
            }
            m_changed.notify_all();
            m_writer.join();
        }
        m_output.close();
    }

    QString outputError() const { return m_outputError; }

private:
    void handOver() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_queue.size() >= kQueuedBatches) {
            lock.unlock();
            m_batch->format();
            lock.lock();
            m_changed.wait(lock, [this] { return m_queue.size() < kQueuedBatches; });
        }
        m_queue.push_back(std::move(m_batch));
        if (m_spare.empty()) {
            m_batch = std::make_unique<Batch>();
        } else {
            m_batch = std::move(m_spare.back());
            m_spare.pop_back();
        }
        if (!m_writer.joinable())
            m_writer = std::thread(&Rows::writeQueued, this);
        lock.unlock();
        m_changed.notify_all();
    }

    void writeQueued() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_closing; });
            if (m_queue.empty())
                return;
            Batch& batch = *m_queue.front();
            lock.unlock();
            batch.format();
            write(batch);
            batch.clear();
            lock.lock();
            m_spare.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
            m_changed.notify_all();
        }
    }

    void write(const Batch& batch) {
        if (batch.frames.empty())
            return;
        size_t from = 0;
        if (!m_headerWritten) {
            // The first good frame chooses the header; its row follows it like every other. While
            // the file cannot be opened, each frame tries again and its row is lost.
            size_t first = 0;
            while (first < batch.frames.size() && !openOutput())
                ++first;
            if (first == batch.frames.size())
                return;
            const std::string& header =
                batch.frames[first].id == DeviceMessage::RecordedGpsUwb ? longHeader() : shortHeader();
            writeBytes(header.data(), header.size());
            m_headerWritten = true;
            from = first == 0 ? 0 : batch.rowEnds[first - 1];
        }
        writeBytes(batch.text.get() + from, batch.textSize - from);
    }

    bool openOutput() {
        // Truncate: re-decoding into an existing, longer file must leave no stale text behind.
        if (m_output.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            m_outputError.clear();
            return true;
        }
        LOG_DEBUG() << "打不开文件";
        m_outputError = m_output.errorString();
        return false;
    }

    void writeBytes(const char* bytes, size_t size) {
        if (size > 0 && m_output.write(bytes, qint64(size)) != qint64(size) && m_outputError.isEmpty())
            m_outputError = m_output.errorString();
    }

    QFile m_output;
    bool m_headerWritten = false;
    QString m_outputError;
    std::unique_ptr<Batch> m_batch; // being filled by the parser
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Handed over, oldest first; the writer takes the front one off once it is written.
    std::deque<std::unique_ptr<Batch>> m_queue;
    std::vector<std::unique_ptr<Batch>> m_spare;
    bool m_closing = false;
    std::thread m_writer; // started by the first batch handed over
};

RecordDecoder::RecordDecoder(const QString& outputPath, quint16 decodeType)
    : m_decodeType(decodeType), m_frames(std::make_unique<Frames>()),
      m_rows(decodeType == Ahrs ? std::make_unique<Rows>(outputPath) : nullptr) {}

RecordDecoder::~RecordDecoder() = default;

void RecordDecoder::feed(const quint8* data, quint32 count) {
    FrameParser::Result result;
    int used = 0;
    do {
        used += m_frames->parse(data + used, int(count) - used, &result);
        if (result != FrameParser::Pending)
            frameResult(result == FrameParser::FrameReady, m_fed + quint64(used));
    } while (result != FrameParser::Pending);
    m_fed += count;
}

void RecordDecoder::finish() {
    m_frames->finish(
        [this](FrameParser::Result result) { frameResult(result == FrameParser::FrameReady, m_fed); });
}

void RecordDecoder::frameResult(bool intact, quint64 scannedTo) {
    if (!intact) {
        ++m_errorCount;
        return;
    }
    // The frame ends where the scan stands, short of the bytes kept for a rescan after it.
    m_frameOffset =
        scannedTo - m_frames->keptAfterScan() - frames::kHeaderSize - m_frames->length() - frames::kCrcSize;
    if (m_onFrame)
        m_onFrame(m_frames->id(), m_frames->payload(), m_frames->length());
    ++m_okCount;
    if (m_rows)
        m_rows->add(m_frames->id(), m_frames->payload(), m_frames->length());
}

void RecordDecoder::flush() {
    if (m_rows)
        m_rows->flush();
}

void RecordDecoder::close() {
    if (m_rows)
        m_rows->close();
}

QString RecordDecoder::outputError() const {
    return m_rows ? m_rows->outputError() : QString();
}

QString decodeOutputPath(const QString& source, const QString& destDir) {
    const QString name = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return destDir + QStringLiteral("/output_") + (dot < 0 ? name : name.left(dot)) + QStringLiteral(".txt");
}

DecodeOutcome decodeRecordedFile(const QString& source, const QString& destDir, quint16 decodeType,
                                 const std::atomic<bool>& stop, const DecodeCallbacks& callbacks) {
    DecodeOutcome outcome;
    outcome.outputPath = decodeOutputPath(source, destDir);
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        LOG_DEBUG() << "打不开文件";
        outcome.result = DecodeOutcome::SourceUnreadable;
        outcome.finalText = QCoreApplication::translate("WorkerThreadDecode", "打不开文件：%1（%2）")
                                .arg(source, input.errorString());
        return outcome;
    }
    return decodeRecordedStream(input, quint64(input.size()), outcome.outputPath, decodeType, stop,
                                callbacks);
}

RecordDecoder::FeedResult RecordDecoder::feedToEnd(QIODevice& input) {
    std::unique_ptr<quint8[]> block(new quint8[kReadBlockSize]);
    quint64 read = 0;
    for (;;) {
        const qint64 got = input.read(reinterpret_cast<char*>(block.get()), kReadBlockSize);
        if (got < 0)
            return ReadFailed;
        if (got == 0)
            break;
        feed(block.get(), quint32(got));
        read += quint64(got);
        if (read >= quint64(kRecordingProbeBytes) && m_okCount == 0)
            return NotARecording;
    }
    finish();
    return ReadToEnd;
}

DecodeOutcome decodeRecordedStream(QIODevice& input, quint64 fileSize, const QString& outputPath,
                                   quint16 decodeType, const std::atomic<bool>& stop,
                                   const DecodeCallbacks& callbacks) {
    DecodeOutcome outcome;
    outcome.outputPath = outputPath;
    RecordDecoder decoder(outcome.outputPath, decodeType);
    LOG_INFO() << QStringLiteral("decode_data_type: %1").arg(decodeType);

    std::unique_ptr<quint8[]> block(new quint8[kReadBlockSize]);
    quint64 bytesRead = 0;
    QElapsedTimer sinceReport;
    bool stopped = false;
    QString readError;
    while (!stopped) {
        const qint64 got = input.read(reinterpret_cast<char*>(block.get()), kReadBlockSize);
        // A read error is no end of file: what follows it was never decoded.
        if (got < 0)
            readError = input.errorString();
        if (got <= 0)
            break;
        // A report is due at the first 1000-byte point after its interval: the piece before it
        // ends there, so the report carries the counts at that point and a stop it raises is
        // seen before the next byte. Until one is due, pieces are large, so few frames are cut
        // by a piece's end and copied aside.
        for (qint64 offset = 0; offset < got;) {
            if (stop.load(std::memory_order_relaxed)) {
                stopped = true;
                break;
            }
            const bool reportDue = !sinceReport.isValid() || sinceReport.elapsed() >= kReportIntervalMs;
            const quint64 toReportPoint = kReportBytes - bytesRead % kReportBytes;
            const quint32 piece = quint32(
                std::min<quint64>(quint64(got - offset),
                                  reportDue ? toReportPoint : std::max(toReportPoint, kUnreportedPiece)));
            decoder.feed(block.get() + offset, piece);
            offset += piece;
            bytesRead += piece;
            if (reportDue && bytesRead % kReportBytes == 0) {
                sinceReport.start();
                decoder.flush();
                if (callbacks.status)
                    callbacks.status(
                        countsText(QT_TRANSLATE_NOOP("WorkerThreadDecode", "正在解码中..，解码误码数："),
                                   decoder.errorCount(), decoder.okCount()));
                if (callbacks.progress)
                    callbacks.progress(percentOf(bytesRead, fileSize));
            }
        }
    }
    if (!stopped && readError.isEmpty())
        decoder.finish();
    if (callbacks.progress)
        callbacks.progress(100);
    decoder.close();

    outcome.okCount = decoder.okCount();
    outcome.errorCount = decoder.errorCount();
    outcome.outputError = decoder.outputError();
    if (!readError.isEmpty()) {
        outcome.result = DecodeOutcome::ReadFailed;
        outcome.finalText =
            QCoreApplication::translate("WorkerThreadDecode", "读取文件出错（%1），只解码了出错之前的部分；")
                .arg(readError) +
            countsText(QT_TRANSLATE_NOOP("WorkerThreadDecode", "解码误码数："), outcome.errorCount,
                       outcome.okCount);
        return outcome;
    }
    if (outcome.okCount == 0) {
        outcome.result = DecodeOutcome::NoFrames;
        outcome.finalText =
            QCoreApplication::translate("WorkerThreadDecode", "没有解出对应帧，请确认数据文件是否正确");
        return outcome;
    }
    outcome.result = DecodeOutcome::Decoded;
    outcome.finalText = countsText(QT_TRANSLATE_NOOP("WorkerThreadDecode", "解码完成，解码误码数："),
                                   outcome.errorCount, outcome.okCount);
    // Counts alone would read as success while the rows never reached the file.
    if (!outcome.outputError.isEmpty())
        outcome.finalText += QCoreApplication::translate("WorkerThreadDecode", "；输出文件写入失败：%1（%2）")
                                 .arg(outcome.outputPath, outcome.outputError);
    return outcome;
}
