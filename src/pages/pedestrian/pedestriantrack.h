#pragma once

// The pedestrian navigation page's logic, apart from any drawing. It owns:
// - the walked track: every position since the last reset, kept until the next one;
// - a drawing copy of the track bounded by what the screen can show: positions are taken on a
//   grid of cells about half a pixel wide, a point enters only when it leaves the cell of the
//   last one, and a stretch from cell to cell that was drawn before is not drawn again (the
//   pen lifts, a NaN point, and comes down where the walk leaves known ground). An hour of
//   walking round the same block thus draws the block once;
// - the read-out mark (numbers at most every 0.3 s) and the second after a reset in which
//   records are only logged: the device is still reporting the old track.
// Time comes from a Clock, so tests step it. PeopleNavMainWidget is the view.

#include "core/clock.h"
#include "core/payloadrecords.h"

#include <QPair>
#include <QPointF>
#include <QSet>
#include <QVector>

class PedestrianTrack {
public:
    static constexpr qint64 kResetQuietMs = 1000;

    // What one record asks of the view.
    struct Update {
        bool started = false;        // the first record: time counts from here
        bool ignored = false;        // within the quiet second after a reset
        bool refreshNumbers = false; // show record()
    };

    explicit PedestrianTrack(const Clock& clock = Clock::system());

    Update take(const PeopleNavPayload& record);
    const PeopleNavPayload& record() const { return m_record; }
    // x and y of the last record that entered the track.
    QPointF lastPosition() const { return m_lastPosition; }

    // Empties the track and starts the quiet second.
    void reset();
    bool resetting() const;

    const QVector<QPointF>& points() const { return m_points; }
    // The corners of the smallest rectangle holding every finite point, when there is one.
    bool hasBounds() const { return m_haveBounds; }
    QPointF lowCorner() const { return m_low; }
    QPointF highCorner() const { return m_high; }

    // The drawing copy, with NaN points where the pen lifts. It only grows, except when
    // setCellSize() rebuilds it; drawnGeneration() then changes.
    const QVector<QPointF>& drawn() const { return m_drawn; }
    int drawnGeneration() const { return m_drawnGeneration; }
    // The grid the drawing copy is taken on, in track units. A size within a factor of two of
    // the current one keeps the copy; otherwise it is rebuilt from every point.
    void setCellSize(double size);
    double cellSize() const { return m_cellSize; }

private:
    using Cell = QPair<qint32, qint32>;
    void extendBounds(const QPointF& point);
    Cell cellOf(const QPointF& point) const;
    void addDrawn(const QPointF& point);
    void clearDrawn();

    const Clock& m_clock;
    bool m_started = false;
    qint64 m_startMs = 0;
    double m_lastTextMs = 0; // since the first record
    bool m_resetDone = false;
    qint64 m_resetMs = 0;
    PeopleNavPayload m_record;
    QPointF m_lastPosition;
    QVector<QPointF> m_points;
    bool m_haveBounds = false;
    QPointF m_low;
    QPointF m_high;

    double m_cellSize = 0.01;
    QVector<QPointF> m_drawn;
    int m_drawnGeneration = 0;
    QSet<QPair<Cell, Cell>> m_drawnSteps;
    bool m_penDown = false; // the last point taken was drawn
    bool m_haveCell = false;
    Cell m_lastCell;
    QPointF m_lastCellPoint; // the point that entered the last cell
};
