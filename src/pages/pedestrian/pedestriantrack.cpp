/*
 * Keeps the walked track and a thinned copy of it for drawing, with time taken from the injected
 * Clock. take() adds each record: it sets the bounds, appends the point and feeds the drawing copy
 * through addDrawn(). reset() empties both copies and bumps the drawing generation. setCellSize()
 * rebuilds the copy from every point only when the grid changes by at least a factor of two.
 */
#include "pedestriantrack.h"

#include "core/refreshmark.h"

#include <cmath>
#include <limits>

namespace {
constexpr double kTextIntervalMs = 300;
// The cell size must at least double or halve before the drawing copy is rebuilt.
constexpr double kRebuildFactor = 2.0;
} // namespace

PedestrianTrack::PedestrianTrack(const Clock& clock) : m_clock(clock) {}

PedestrianTrack::Update PedestrianTrack::take(const PeopleNavPayload& record) {
    Update update;
    const qint64 nowMs = m_clock.nowMs();
    if (!m_started) {
        m_started = true;
        m_startMs = nowMs;
        update.started = true;
    }
    // The record is kept even when it is ignored, so record() still holds the latest one for
    // logging.
    m_record = record;
    if (resetting()) {
        update.ignored = true;
        return update;
    }
    m_lastPosition = QPointF(record.pos[0], record.pos[1]);
    // The number refresh is due by refreshDue() from the time since the first record, the last
    // mark and the 0.3 s interval.
    update.refreshNumbers = refreshDue(double(nowMs - m_startMs), m_lastTextMs, kTextIntervalMs);
    extendBounds(m_lastPosition);
    m_points.append(m_lastPosition);
    addDrawn(m_lastPosition);
    return update;
}

void PedestrianTrack::reset() {
    m_points.clear();
    m_points.squeeze();
    m_haveBounds = false;
    clearDrawn();
    ++m_drawnGeneration;
    m_resetDone = true;
    m_resetMs = m_clock.nowMs();
}

bool PedestrianTrack::resetting() const {
    // Before the first reset m_resetDone is false, so no record is ever ignored.
    return m_resetDone && m_clock.nowMs() - m_resetMs < kResetQuietMs;
}

void PedestrianTrack::extendBounds(const QPointF& point) {
    // A NaN or infinite position still enters the track, but it never widens the bounds.
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return;
    if (!m_haveBounds) {
        m_low = m_high = point;
        m_haveBounds = true;
        return;
    }
    m_low = QPointF(qMin(m_low.x(), point.x()), qMin(m_low.y(), point.y()));
    m_high = QPointF(qMax(m_high.x(), point.x()), qMax(m_high.y(), point.y()));
}

// ---- drawing copy ----

void PedestrianTrack::setCellSize(double size) {
    // Here NaN and zero are rejected, and so are sizes strictly inside the factor. From 0.01,
    // 0.015 keeps the copy while 0.025 or exactly 0.005 rebuilds it.
    if (!(size > 0) || (size < m_cellSize * kRebuildFactor && size > m_cellSize / kRebuildFactor))
        return;
    m_cellSize = size;
    clearDrawn();
    ++m_drawnGeneration;
    for (const QPointF& point : m_points)
        addDrawn(point);
}

PedestrianTrack::Cell PedestrianTrack::cellOf(const QPointF& point) const {
    // The cell index is clamped to the qint32 range, so a huge coordinate cannot overflow the
    // cast. For example, with a cell of 0.01 the point (0.034, -0.001) falls in cell (3, -1).
    constexpr double kLimit = std::numeric_limits<qint32>::max();
    return {qint32(qBound(-kLimit, std::floor(point.x() / m_cellSize), kLimit)),
            qint32(qBound(-kLimit, std::floor(point.y() / m_cellSize), kLimit))};
}

void PedestrianTrack::addDrawn(const QPointF& point) {
    const Cell cell = cellOf(point);
    if (!m_haveCell) {
        m_drawn.append(point);
        m_haveCell = true;
        m_penDown = true;
    } else {
        // A point in the same cell is dropped before m_lastCell and m_lastCellPoint are updated,
        // so the cell keeps the point that entered it.
        if (cell == m_lastCell)
            return;
        // A step is the same whichever way it is walked.
        const QPair<Cell, Cell> step =
            m_lastCell < cell ? qMakePair(m_lastCell, cell) : qMakePair(cell, m_lastCell);
        // A step already drawn lifts the pen but still moves the last cell, so the walk goes on
        // over known ground without adding points.
        if (m_drawnSteps.contains(step)) {
            m_penDown = false;
        } else {
            m_drawnSteps.insert(step);
            // Coming back onto new ground, a NaN breaks the line, and the line restarts at the
            // point that entered the previous cell so the new step joins it.
            if (!m_penDown) {
                constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
                m_drawn.append(QPointF(kNaN, kNaN));
                m_drawn.append(m_lastCellPoint);
                m_penDown = true;
            }
            m_drawn.append(point);
        }
    }
    m_lastCell = cell;
    m_lastCellPoint = point;
}

void PedestrianTrack::clearDrawn() {
    m_drawn.clear();
    m_drawnSteps.clear();
    m_haveCell = false;
    m_penDown = false;
}
