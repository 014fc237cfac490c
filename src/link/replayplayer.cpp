/*
 * Plays a recorded stream file by decoding its measurement frames on demand and posting them
 * through MeasurementMessages at the pace of their recovered time stamps. open probes the opening
 * bytes with an Indexer, which then runs on its own thread and publishes marks, frame count and
 * duration into the shared Index under its mutex. Playback uses a second file handle and decoder:
 * startReading positions them at a Mark, fillPending decodes until a frame waits, and tick hands
 * over the frames that are due. seek starts from the nearest earlier mark and skips forward.
 */
#include "replayplayer.h"

#include "measurementmessages.h"
#include "recvdatahandlemanager.h"
#include "serialportmanager.h"

#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "core/recorddecoder.h"
#include "core/timestamps.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The frame count starts at 0, so the first measurement frame always gets a mark.
constexpr quint64 kMarkStride = 1024;
constexpr qint64 kReadBlock = 64 * 1024;
constexpr int kIndexReportMs = 100;

bool isMeasurement(quint16 id) {
    return id == DeviceMessage::AhrsData || id == DeviceMessage::ArrayData ||
           id == DeviceMessage::PedestrianData;
}

} // namespace

qint64 ReplayPlayer::TimeBase::advance(const quint8* payload, quint32 length) {
    // Each of the three records starts with the device's time stamp (µs, u32, wrapping).
    if (length < 4)
        return timeUs;
    quint32 stamp;
    // memcpy reads the stamp whatever the payload's alignment, in host byte order.
    std::memcpy(&stamp, payload, 4);
    // The first stamp sets time 0; later ones add the step from the last stamp unless it counts as
    // a restart, when time holds and only lastStamp moves.
    if (stamped) {
        const quint32 step = timestamps::step(lastStamp, stamp);
        if (!timestamps::isRestart(step))
            timeUs += step;
    }
    stamped = true;
    lastStamp = stamp;
    return timeUs;
}

// Reads the file once from its start, marking every kMarkStride-th measurement frame; first in
// the window's thread for the opening bytes, then on in a thread of its own.
class ReplayPlayer::Indexer {
public:
    Indexer(const QString& path, std::shared_ptr<Index> index)
        : m_file(path), m_index(std::move(index)), m_decoder(QString(), RecordDecoder::FramesOnly) {
        m_decoder.setFrameHandler([this](quint16 id, const quint8* payload, quint32 length) {
            if (!isMeasurement(id))
                return;
            // Storing the time base as the frame found it lets a reader started at that offset
            // recover the same times as the indexer.
            const TimeBase before = m_time;
            const qint64 timeUs = m_time.advance(payload, length);
            // Frames 0, 1024, 2048 and so on are marked with their offset and time.
            if (m_frames % kMarkStride == 0)
                m_newMarks.push_back(Mark{m_decoder.frameOffset(), timeUs, before});
            ++m_frames;
            m_durationUs = timeUs;
        });
    }

    bool openFile(QString* error) {
        if (m_file.open(QIODevice::ReadOnly))
            return true;
        *error = m_file.errorString();
        return false;
    }

    // Indexes about maxBytes more (all when 0); false when the file has ended.
    bool indexOn(quint64 maxBytes, const std::atomic<bool>& stop) {
        std::unique_ptr<char[]> block(new char[kReadBlock]);
        quint64 read = 0;
        // maxBytes is checked before each 64 KiB read, so the total rounds up to whole blocks;
        // stop is polled once per block.
        while (!stop.load(std::memory_order_relaxed) && (maxBytes == 0 || read < maxBytes)) {
            const qint64 got = m_file.read(block.get(), kReadBlock);
            if (got <= 0) {
                // A read error ends the index where it came, as the end of the file would.
                m_decoder.finish();
                publish(true);
                return false;
            }
            m_decoder.feed(reinterpret_cast<const quint8*>(block.get()), quint32(got));
            read += quint64(got);
            m_bytes += quint64(got);
            // Publishing after every block lets the window's thread see duration and marks grow
            // during indexing.
            publish(false);
        }
        return true;
    }

private:
    // Runs on the indexing thread, under the same mutex every ReplayPlayer reader of the Index
    // takes.
    void publish(bool done) {
        QMutexLocker lock(&m_index->mutex);
        m_index->marks.insert(m_index->marks.end(), m_newMarks.begin(), m_newMarks.end());
        m_index->frames = m_frames;
        m_index->durationUs = m_durationUs;
        m_index->bytes = m_bytes;
        m_index->done = done;
        m_newMarks.clear();
    }

    QFile m_file;
    std::shared_ptr<Index> m_index;
    RecordDecoder m_decoder;
    TimeBase m_time;
    std::vector<Mark> m_newMarks;
    quint64 m_frames = 0;
    qint64 m_durationUs = 0;
    quint64 m_bytes = 0;
};

ReplayPlayer::ReplayPlayer(const Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &ReplayPlayer::tick);
    m_indexTimer = new QTimer(this);
    m_indexTimer->setInterval(kIndexReportMs);
    connect(m_indexTimer, &QTimer::timeout, this, &ReplayPlayer::reportIndex);
}

ReplayPlayer::~ReplayPlayer() {
    close();
}

bool ReplayPlayer::mayOpen(QString* error) {
    // A CAN link is refused as a serial one: the CAN panel names its adapter a port as well.
    if (SerialPortManager::instance()->serialOpenRequested() || SerialPortManager::instance()->hasOpenLink()) {
        *error = QCoreApplication::translate("ReplayPlayer", "请断开串口");
        return false;
    }
    return true;
}

bool ReplayPlayer::open(const QString& path, QString* error) {
    if (!mayOpen(error))
        return false;
    close();
    auto index = std::make_shared<Index>();
    auto indexer = std::make_unique<Indexer>(path, index);
    QString reason;
    if (!indexer->openFile(&reason)) {
        *error = QCoreApplication::translate("ReplayPlayer", "打不开文件：%1（%2）").arg(path, reason);
        return false;
    }
    // indexedPercent compares indexed bytes with this size.
    index->fileSize = quint64(QFileInfo(path).size());
    m_stopIndexing = false;
    // The opening bytes decide whether this is a recording at all, whatever the file's size.
    const bool more = indexer->indexOn(RecordDecoder::kRecordingProbeBytes, m_stopIndexing);
    // With no measurement frame in the probe there is no mark to start reading from, so the file
    // is refused.
    if (index->frames == 0) {
        *error = QCoreApplication::translate("ReplayPlayer", "没有解出对应帧，请确认数据文件是否正确");
        return false;
    }
    // Playback uses its own handle, so it never shares a file position with the indexing thread.
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("ReplayPlayer", "打不开文件：%1（%2）")
                     .arg(path, m_file.errorString());
        return false;
    }
    m_index = std::move(index);
    m_indexer = std::move(indexer);
    if (more) {
        // The thread holds raw pointers to the Indexer and stop flag; stopIndexer sets the flag
        // and joins before either is released.
        m_indexThread =
            std::thread([indexer = m_indexer.get(), stop = &m_stopIndexing] { indexer->indexOn(0, *stop); });
        m_indexTimer->start();
    }
    m_path = path;
    m_open = true;
    startReading(m_index->marks.front());
    m_positionUs = 0;
    RecvDataHandleManager::instance()->setReplayRunning(true);
    // The pages treat the replay as a module that has been heard.
    SerialPortManager::instance()->servedLink()->dataSeen = true;
    Q_EMIT positionChanged(0);
    return true;
}

void ReplayPlayer::stopIndexer() {
    m_indexTimer->stop();
    // The flag ends indexOn at its next block; joining before the reset keeps the thread off a
    // freed Indexer.
    m_stopIndexing = true;
    if (m_indexThread.joinable())
        m_indexThread.join();
    m_indexer.reset();
}

void ReplayPlayer::close() {
    // Read first because the resets below clear m_open; the hub and pages hear of it only when a
    // replay was open.
    const bool wasOpen = isOpen();
    pause();
    stopIndexer();
    m_index.reset();
    m_reader.reset();
    m_file.close();
    m_pending.clear();
    m_path.clear();
    m_open = false;
    m_positionUs = 0;
    if (wasOpen) {
        RecvDataHandleManager::instance()->setReplayRunning(false);
        SerialPortManager::instance()->servedLink()->dataSeen = false;
        // The pages learn that the stream ended as they learn it of a link.
        RecvDataHandleManager::instance()->postToPages(PageMessage::PagesLinkClosed);
    }
}

// Readers return 0 or false with no replay open, and otherwise lock because the indexing thread
// writes concurrently.
qint64 ReplayPlayer::durationUs() const {
    if (!m_index)
        return 0;
    QMutexLocker lock(&m_index->mutex);
    return m_index->durationUs;
}

quint64 ReplayPlayer::frameCount() const {
    if (!m_index)
        return 0;
    QMutexLocker lock(&m_index->mutex);
    return m_index->frames;
}

bool ReplayPlayer::isIndexed() const {
    if (!m_index)
        return false;
    QMutexLocker lock(&m_index->mutex);
    return m_index->done;
}

int ReplayPlayer::indexedPercent() const {
    if (!m_index)
        return 0;
    QMutexLocker lock(&m_index->mutex);
    if (m_index->done || m_index->fileSize == 0)
        return 100;
    // Capped at 99 until done, so 100 means complete; 3 GB of 4 GB gives 75.
    return int(std::min<quint64>(99, m_index->bytes * 100 / m_index->fileSize));
}

void ReplayPlayer::reportIndex() {
    const int percent = indexedPercent();
    if (percent == 100)
        m_indexTimer->stop();
    Q_EMIT indexProgress(percent);
}

void ReplayPlayer::startReading(const Mark& at) {
    m_pending.clear();
    // A failed seek leaves the reader at its end, so fillPending finds nothing.
    m_readerAtEnd = !m_file.seek(qint64(at.offset));
    m_readerTime = at.before;
    // A mark's offset is a frame's first byte, so a fresh decoder there meets no partial frame.
    m_reader = std::make_unique<RecordDecoder>(QString(), RecordDecoder::FramesOnly);
    m_reader->setFrameHandler([this](quint16 id, const quint8* payload, quint32 length) {
        if (!isMeasurement(id))
            return;
        const qint64 timeUs = m_readerTime.advance(payload, length);
        m_pending.push_back(
            Pending{id, QByteArray(reinterpret_cast<const char*>(payload), int(length)), timeUs});
    });
}

bool ReplayPlayer::fillPending() {
    // The loop stops at the first block yielding a frame, so pending frames stay bounded rather
    // than growing with the file.
    char block[kReadBlock];
    while (m_pending.empty() && !m_readerAtEnd) {
        const qint64 got = m_file.read(block, kReadBlock);
        if (got <= 0) {
            // At the end or on a read error, finish() lets the decoder deliver what it still
            // holds.
            m_reader->finish();
            m_readerAtEnd = true;
        } else {
            m_reader->feed(reinterpret_cast<const quint8*>(block), quint32(got));
        }
    }
    return !m_pending.empty();
}

void ReplayPlayer::play() {
    if (!isOpen() || m_playing)
        return;
    // With nothing left to play, playback starts over from the beginning.
    if (!fillPending())
        seek(0);
    m_playing = true;
    // Anchoring now makes the pace count from the resume, not from the pause.
    anchor();
    m_timer->start();
    Q_EMIT playingChanged(true);
}

void ReplayPlayer::pause() {
    if (!m_playing)
        return;
    m_playing = false;
    m_timer->stop();
    Q_EMIT playingChanged(false);
}

void ReplayPlayer::anchor() {
    m_anchorMs = m_clock.nowMs();
    m_anchorPosUs = m_positionUs;
}

void ReplayPlayer::seek(qint64 positionUs) {
    if (!isOpen())
        return;
    // Clamped to the duration indexed so far, which may still grow.
    positionUs = std::clamp<qint64>(positionUs, 0, durationUs());
    Mark from;
    {
        QMutexLocker lock(&m_index->mutex);
        const auto& marks = m_index->marks;
        // The last mark at or before the position; the frames from there to it are skipped.
        const auto after = std::upper_bound(marks.begin(), marks.end(), positionUs,
                                            [](qint64 t, const Mark& m) { return t < m.timeUs; });
        // With marks at 0, 1.0 s and 2.0 s, a seek to 1.5 s starts at the 1.0 s mark; before every
        // mark it uses the first.
        from = after == marks.begin() ? marks.front() : *(after - 1);
    }
    startReading(from);
    // Frames before the position are decoded and discarded, usually fewer than kMarkStride.
    while (fillPending() && m_pending.front().timeUs < positionUs)
        m_pending.pop_front();
    m_positionUs = positionUs;
    anchor();
    Q_EMIT positionChanged(m_positionUs);
}

void ReplayPlayer::setSpeed(double speed) {
    // E.g. 32 becomes 16 and 0.1 becomes 0.25; re-anchoring keeps the position continuous across
    // the change.
    m_speed = speed == kAsFastAsPossible ? speed : std::clamp(speed, 0.25, 16.0);
    anchor();
}

void ReplayPlayer::tick() {
    if (!m_playing)
        return;
    const bool fast = m_speed == kAsFastAsPossible;
    // Anchored at 2 s, 500 ms later at speed 2.0 gives 3 s; as fast as possible, every frame is
    // due.
    const qint64 due = fast ? std::numeric_limits<qint64>::max()
                            : m_anchorPosUs + qint64(double(m_clock.nowMs() - m_anchorMs) * 1000.0 * m_speed);
    int handed = 0;
    qint64 lastHandedUs = m_positionUs;
    // The per-tick cap returns control to the event loop even when far behind.
    while (handed < kMaxFramesPerTick && fillPending() && m_pending.front().timeUs <= due) {
        const Pending& f = m_pending.front();
        MeasurementMessages::post(f.id, reinterpret_cast<const quint8*>(f.payload.constData()),
                                  quint32(f.payload.size()));
        lastHandedUs = f.timeUs;
        m_pending.pop_front();
        ++handed;
    }
    const bool ended = !fillPending();
    if (fast || handed == kMaxFramesPerTick) {
        // Behind the pace (or no pace): the position is the last frame handed over.
        m_positionUs = lastHandedUs;
        if (!fast)
            anchor();
    } else {
        // Keeping pace, the position follows the clock, capped at the indexed duration; at the end
        // it rests on the last frame.
        m_positionUs = ended ? lastHandedUs : std::min(due, durationUs());
    }
    Q_EMIT positionChanged(m_positionUs);
    if (ended) {
        pause();
        // Emitted after pause, so playingChanged(false) comes first.
        Q_EMIT finished();
    }
}
