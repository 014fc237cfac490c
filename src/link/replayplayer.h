#pragma once

// Plays a recorded stream file back through the receive hub as if a module sent it: the
// measurement frames become the same page messages a link makes, paced by the recording's
// own time stamps at a chosen speed, or as fast as the window takes them. While a replay is
// open the link panels refuse to connect (g_replayRunning); closing it tells the pages that the
// stream ended, as a link closing does.

#include "core/clock.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <vector>

class QTimer;

class ReplayPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr double kAsFastAsPossible = 0;
    // Frames handed over per tick at most, so the window keeps drawing at any speed.
    static constexpr int kMaxFramesPerTick = 400;
    static constexpr int kTickMs = 10;

    explicit ReplayPlayer(const Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~ReplayPlayer() override;

    // Reads the file's frames; false with a reason when it cannot be read or holds none. Refused
    // while a link is open: the pages would mix two streams.
    bool open(const QString& path, QString* error);
    // False with the reason while a replay would be refused whatever the file (a link is open).
    static bool mayOpen(QString* error);
    void close();
    bool isOpen() const { return !m_frames.empty(); }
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
    qint64 durationUs() const { return m_frames.empty() ? 0 : m_frames.back().timeUs; }
    quint64 frameCount() const { return m_frames.size(); }
    // Hands over what is due now; the timer calls it every kTickMs while playing.
    void tick();

Q_SIGNALS:
    void positionChanged(qint64 positionUs);
    void playingChanged(bool playing);
    void finished();

private:
    struct Frame {
        quint16 id;
        quint32 offset; // into m_payloads
        quint32 length;
        qint64 timeUs; // recording time: the sum of the u32 time stamp steps so far
    };

    void anchor();

    const Clock& m_clock;
    QTimer* m_timer = nullptr;
    QString m_path;
    std::vector<Frame> m_frames;
    QByteArray m_payloads;
    size_t m_next = 0;
    qint64 m_positionUs = 0;
    double m_speed = 1.0;
    bool m_playing = false;
    qint64 m_anchorMs = 0;    // clock reading when the pace was last set
    qint64 m_anchorPosUs = 0; // recording time then
};
