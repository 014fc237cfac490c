#pragma once

// The 33-IMU data page's stream logic, apart from any drawing. It owns:
// - the unit shown: one entry of the array record, and the norm of its acceleration;
// - twelve series (time in seconds since the stream began, value), at most 500 points each,
//   fed through a gate that lets at most 100 samples a second in, and only into the series the
//   plot selections show; series 6, 7, 8 and 11 are never fed;
// - the refresh marks: curves and numbers fall due at their own rates, whatever the data rate.
// Time comes from a Clock, so tests step it. Imu33DataWidget is the view.

#include "core/payloadrecords.h"
#include "core/streamclock.h"
#include "core/streamtimeline.h"

#include <QVector>

class Imu33Stream {
public:
    static constexpr int kSeriesCount = 12;
    static constexpr int kSeriesCapacity = 500;
    // Series of the acceleration norm and of the temperature; 0..2 are acceleration x, y, z and
    // 3..5 angular rate x, y, z.
    static constexpr int kAccNormSeries = 9;
    static constexpr int kTemperatureSeries = 10;

    enum Plot { AccelPlot, GyroPlot, TemperaturePlot, PlotCount };

    struct Series {
        QVector<double> time;
        QVector<double> value;
    };

    // What one record asks of the view.
    struct Update {
        bool started = false;        // the stream began (anew): time counts from here
        bool refreshCurves = false;  // hand the shown series to their graphs, scroll to time()
        bool refreshNumbers = false; // show unit() and accNorm()
    };

    explicit Imu33Stream(const Clock& clock = StreamClock::instance());

    Update take(const AhrsArrayData& record);

    void setSelectedUnit(int unit);
    int selectedUnit() const { return m_selectedUnit; }
    const ArrayImuUnit& unit() const { return m_unit; }
    float accNorm() const { return m_accNorm; }

    // The plot and graph a series is drawn in; -1 for the series no graph shows.
    static int plotOfSeries(int series);
    static int graphOfSeries(int series);
    // The index of the plot's selection box: 0 shows all its graphs, n only its n-th graph.
    void setSelection(Plot plot, int index) { m_selections[plot] = index; }
    bool seriesShown(int series) const;
    const Series& series(int series) const { return m_series[series]; }
    // Seconds since the stream began, at the last record.
    double time() const { return m_time; }

    // Slider positions: curves at max(value, 2) / 2 Hz, numbers at max(value, 1) / 10 Hz.
    void setCurveRateSetting(int value);
    void setTextRateSetting(int value);
    float curveRateHz() const { return m_curveRateHz; }
    float textRateHz() const { return m_textRateHz; }

private:
    void addSample();

    StreamTimeline m_timeline;
    double m_time = 0;
    // Milliseconds since the stream began.
    double m_lastSampleMs = 0;
    double m_lastCurveMs = 0;
    double m_lastTextMs = 0;
    float m_curveRateHz = 50.0f;
    float m_textRateHz = 5.0f;

    int m_selectedUnit = 0;
    ArrayImuUnit m_unit = {};
    float m_accNorm = 0;
    int m_selections[PlotCount] = {};
    Series m_series[kSeriesCount];
};
