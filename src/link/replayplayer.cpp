#include "replayplayer.h"

#include "measurementmessages.h"
#include "recvdatahandlemanager.h"

#include "core/appstate.h"
#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "core/recorddecoder.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {

bool isMeasurement(quint16 id) {
    return id == DeviceMessage::AhrsData || id == DeviceMessage::ArrayData ||
           id == DeviceMessage::PedestrianData;
}

} // namespace

ReplayPlayer::ReplayPlayer(const Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &ReplayPlayer::tick);
}

ReplayPlayer::~ReplayPlayer() {
    close();
}

bool ReplayPlayer::open(const QString& path, QString* error) {
    if (g_portOpenRequested) {
        *error = QCoreApplication::translate("ReplayPlayer", "请断开串口");
        return false;
    }
    close();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error =
            QCoreApplication::translate("ReplayPlayer", "打不开文件：%1（%2）").arg(path, file.errorString());
        return false;
    }
    std::vector<Frame> frames;
    QByteArray payloads;
    bool stamped = false;
    quint32 lastStamp = 0;
    qint64 timeUs = 0;
    RecordDecoder decoder(QString(), RecordDecoder::FramesOnly);
    decoder.setFrameHandler([&](quint16 id, const quint8* payload, quint32 length) {
        if (!isMeasurement(id))
            return;
        // Each of the three records starts with the device's time stamp (µs, u32, wrapping).
        if (length >= 4) {
            quint32 stamp;
            std::memcpy(&stamp, payload, 4);
            if (stamped)
                timeUs += quint32(stamp - lastStamp);
            stamped = true;
            lastStamp = stamp;
        }
        frames.push_back(Frame{id, quint32(payloads.size()), length, timeUs});
        payloads.append(reinterpret_cast<const char*>(payload), int(length));
    });
    if (!decoder.feedToEnd(file)) {
        *error = QCoreApplication::translate("ReplayPlayer", "读取文件出错：%1（%2）")
                     .arg(path, file.errorString());
        return false;
    }
    if (frames.empty()) {
        *error = QCoreApplication::translate("ReplayPlayer", "没有解出对应帧，请确认数据文件是否正确");
        return false;
    }
    m_frames = std::move(frames);
    m_payloads = std::move(payloads);
    m_path = path;
    m_next = 0;
    m_positionUs = 0;
    g_replayRunning = true;
    g_dataSeen = true; // the pages treat the replay as a module that has been heard
    Q_EMIT positionChanged(0);
    return true;
}

void ReplayPlayer::close() {
    const bool wasOpen = isOpen();
    pause();
    m_frames.clear();
    m_payloads.clear();
    m_path.clear();
    m_next = 0;
    m_positionUs = 0;
    if (wasOpen) {
        g_replayRunning = false;
        g_dataSeen = false;
        // The pages learn that the stream ended as they learn it of a link.
        RecvDataHandleManager::instance()->postToPages(PageMessage::PagesLinkClosed);
    }
}

void ReplayPlayer::play() {
    if (!isOpen() || m_playing)
        return;
    if (m_next >= m_frames.size())
        seek(0);
    m_playing = true;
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
    positionUs = std::clamp<qint64>(positionUs, 0, durationUs());
    const auto at = std::lower_bound(m_frames.begin(), m_frames.end(), positionUs,
                                     [](const Frame& f, qint64 t) { return f.timeUs < t; });
    m_next = size_t(at - m_frames.begin());
    m_positionUs = positionUs;
    anchor();
    Q_EMIT positionChanged(m_positionUs);
}

void ReplayPlayer::setSpeed(double speed) {
    m_speed = speed == kAsFastAsPossible ? speed : std::clamp(speed, 0.25, 16.0);
    anchor();
}

void ReplayPlayer::tick() {
    if (!m_playing)
        return;
    const bool fast = m_speed == kAsFastAsPossible;
    const qint64 due =
        fast ? durationUs() : m_anchorPosUs + qint64(double(m_clock.nowMs() - m_anchorMs) * 1000.0 * m_speed);
    int handed = 0;
    while (m_next < m_frames.size() && m_frames[m_next].timeUs <= due && handed < kMaxFramesPerTick) {
        const Frame& f = m_frames[m_next++];
        MeasurementMessages::post(f.id, reinterpret_cast<const quint8*>(m_payloads.constData()) + f.offset,
                                  f.length);
        ++handed;
    }
    if (fast || handed == kMaxFramesPerTick) {
        // Behind the pace (or no pace): the position is the last frame handed over.
        m_positionUs = m_next > 0 ? m_frames[m_next - 1].timeUs : 0;
        if (!fast)
            anchor();
    } else {
        m_positionUs = std::min(due, durationUs());
    }
    Q_EMIT positionChanged(m_positionUs);
    if (m_next >= m_frames.size()) {
        pause();
        Q_EMIT finished();
    }
}
