#pragma once

// Plays a recorded stream file back through the receive hub as if a module sent it: the
// measurement frames become the same page messages a link makes, paced by the recording's
// own time stamps at a chosen speed, or as fast as the window takes them. While a replay is
// open the link panels refuse to connect (the receive hub's replayRunning()); closing it tells
// the pages that the stream ended, as a link closing does.
//
// A day's recording (4.5 GB) is never held: frames are read from the file as they are played,
// and an index of every 1024th frame, built by a thread of its own while the replay already
// plays, lets a seek start reading near its place. The duration and frame count grow with it.

#include "core/clock.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

class QTimer;
class RecordDecoder;

class ReplayPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr double kAsFastAsPossible = 0;
    // Frames handed over per tick at most, so the window keeps drawing at any speed.
    static constexpr int kMaxFramesPerTick = 400;
    static constexpr int kTickMs = 10;

    explicit ReplayPlayer(const Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~ReplayPlayer() override;

    // Indexes the file's first 4 MiB and starts indexing the rest in the background; false with
    // a reason when it cannot be read or its first 4 MiB hold no measurement frame (so a large
    // file that is no recording is refused at once). Refused while a link is open: the pages
    // would mix two streams.
    bool open(const QString& path, QString* error);
    // False with the reason while a replay would be refused whatever the file (a link is open).
    static bool mayOpen(QString* error);
    void close();
    bool isOpen() const { return m_open; }
    QString path() const { return m_path; }

    void play();
    void pause();
    bool isPlaying() const { return m_playing; }
    // Recording time in µs from the first time stamp; the next frame played is the first at or
    // after it.
    void seek(qint64 positionUs);
    // 0.25 .. 16, or kAsFastAsPossible.
    void setSpeed(double speed);
    double speed() const { return m_speed; }
    qint64 positionUs() const { return m_positionUs; }
    // As far as the index has come; the whole recording's once isIndexed().
    qint64 durationUs() const;
    quint64 frameCount() const;
    bool isIndexed() const;
    // Percent of the file indexed.
    int indexedPercent() const;
    // Hands over what is due now; the timer calls it every kTickMs while playing.
    void tick();

Q_SIGNALS:
    void positionChanged(qint64 positionUs);
    void playingChanged(bool playing);
    void finished();
    // While the index is built, about every 100 ms; 100 once it is complete.
    void indexProgress(int percent);

public:
    // Recording time from u32 stamps: steps modulo 2^32 (the wrap is one more step); a stamp
    // that ran backwards (the module restarted) starts a new segment right after the last.
    struct TimeBase {
        bool stamped = false;
        quint32 lastStamp = 0;
        qint64 timeUs = 0;
        qint64 advance(const quint8* payload, quint32 length);
    };

private:
    struct Mark {
        quint64 offset; // of the frame's first byte: a fresh decoder there reads on as the file's
        qint64 timeUs;
        TimeBase before; // the time base as the frame found it
    };
    struct Index {
        mutable QMutex mutex;
        std::vector<Mark> marks; // every kMarkStride-th measurement frame, the first included
        quint64 frames = 0;
        qint64 durationUs = 0;
        quint64 bytes = 0;
        quint64 fileSize = 0;
        bool done = false;
    };
    struct Pending {
        quint16 id;
        QByteArray payload;
        qint64 timeUs;
    };
    class Indexer;

    void anchor();
    void stopIndexer();
    void reportIndex();
    // Reads on from mark at.
    void startReading(const Mark& at);
    // Reads until a frame waits or the file ends; false at its end.
    bool fillPending();

    const Clock& m_clock;
    QTimer* m_timer = nullptr;
    QTimer* m_indexTimer = nullptr;
    QString m_path;
    bool m_open = false;
    std::shared_ptr<Index> m_index;
    std::unique_ptr<Indexer> m_indexer;
    std::thread m_indexThread;
    std::atomic<bool> m_stopIndexing{false};

    QFile m_file;
    std::unique_ptr<RecordDecoder> m_reader;
    TimeBase m_readerTime;
    std::deque<Pending> m_pending;
    bool m_readerAtEnd = false;

    qint64 m_positionUs = 0;
    double m_speed = 1.0;
    bool m_playing = false;
    qint64 m_anchorMs = 0;    // clock reading when the pace was last set
    qint64 m_anchorPosUs = 0; // recording time then
};
