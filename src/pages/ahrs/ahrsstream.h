#pragma once

// The AHRS data page's stream logic, apart from any drawing. It owns:
// - the ten curves (time in seconds since the stream began, value), at most 500 points each,
//   fed through a gate that lets at most 100 points a second in, and only into the curves the
//   plot selections show;
// - the refresh marks: plots and read-outs fall due at their own rates, whatever the data rate;
// - the lost-packet check of the device time stamps and the time-sync check of the read-outs.
// Time comes from a Clock, so tests step it. AHRSDataWidget is the view: it feeds records and
// settings in, and draws what take() reports and the accessors hold.

#include "core/payloadrecords.h"
#include "core/streamclock.h"
#include "core/streamtimeline.h"

#include <QString>
#include <QVector>

class AhrsStream {
public:
    static constexpr int kCurveCount = 10;
    static constexpr int kCurveCapacity = 500;

    enum Plot { AccelPlot, GyroPlot, AttitudePlot, PlotCount };

    struct Curve {
        QVector<double> time;
        QVector<double> value;
    };

    // What one record asks of the view.
    struct Update {
        bool started = false;            // the stream began (anew): time counts from here
        bool lostPacketsChanged = false; // lostPackets() has a new count
        bool refreshPlots = false;       // hand the shown curves to their graphs, scroll to time()
        bool refreshReadouts = false;    // show record(), the norms and, when on, timeSyncValue()
    };

    explicit AhrsStream(const Clock& clock = StreamClock::instance());

    Update take(const AhrsData& record);

    // Curves 0..2 acceleration x, y, z; 3..5 angular rate x, y, z; 6..8 roll, pitch, yaw;
    // 9 temperature, the attitude plot's fourth graph.
    static Plot plotOfCurve(int curve);
    static int graphOfCurve(int curve);
    // The index of the plot's selection box: 0 shows all its curves, n only its n-th graph.
    void setSelection(Plot plot, int index);
    bool curveShown(int curve) const;
    const Curve& curve(int curve) const { return m_curves[curve]; }
    void clearCurves();
    // Seconds since the stream began, at the last record.
    double time() const { return m_time; }

    const AhrsData& record() const { return m_record; }
    float accNorm() const { return m_accNorm; }
    float gyroNorm() const { return m_gyroNorm; }

    // Turning the check on counts from 0.
    void setLossDetection(bool on);
    void resetLostPackets() { m_lostPackets = 0; }
    void setFrameIntervalMs(quint32 ms) { m_frameIntervalMs = ms; }
    quint32 frameIntervalMs() const { return m_frameIntervalMs; }
    quint32 lostPackets() const { return m_lostPackets; }

    void setTimeSyncDetection(bool on) { m_timeSyncDetect = on; }
    bool timeSyncDetection() const { return m_timeSyncDetect; }
    // "N/A", or the device time when the record followed the last shown one within a millisecond.
    const QString& timeSyncValue() const { return m_timeSyncValue; }

    // Slider positions: plots at max(value, 2) / 2 Hz, read-outs at max(value, 1) / 10 Hz.
    void setPlotRateSetting(int value);
    void setReadoutRateSetting(int value);
    float plotRateHz() const { return m_plotRateHz; }
    float readoutRateHz() const { return m_readoutRateHz; }

private:
    bool checkLostPacket(quint32 timeStamp);
    void appendPoints();
    void checkTimeSync();

    StreamTimeline m_timeline;
    double m_time = 0;
    // Milliseconds since the stream began.
    double m_lastAppendMs = 0;
    double m_lastPlotRefreshMs = 0;
    double m_lastReadoutRefreshMs = 0;
    float m_plotRateHz = 50.0f;
    float m_readoutRateHz = 5.0f;

    int m_selections[PlotCount] = {};
    Curve m_curves[kCurveCount];
    AhrsData m_record;
    float m_accNorm = 0;
    float m_gyroNorm = 0;

    quint32 m_lostPackets = 0;
    quint32 m_frameIntervalMs = 10;
    quint32 m_lastTimeStamp = 0;
    bool m_lossDetect = false;

    bool m_timeSyncDetect = false;
    quint32 m_lastSyncStamp = 0;
    QString m_timeSyncValue;
};
