/*
 * Paints the six faces as a cross-shaped net in a 4×3 grid of square cells, coloured from the
 * flags and highlight that setFaces stores before asking for a repaint.
 */
#include "modulefacesview.h"

#include "core/benchcalibration.h"

#include <QPainter>

namespace {

// Where each face sits in the net, in cells: a cross with +Z in the middle.
const QPoint kCells[BenchCalibration::FaceCount] = {{1, 1}, {3, 1}, {2, 1}, {0, 1}, {1, 0}, {1, 2}};
// kCells entries must stay within columns 0..3 and rows 0..2.
constexpr int kColumns = 4;
constexpr int kRows = 3;

} // namespace

ModuleFacesView::ModuleFacesView(QWidget* parent)
    : QWidget(parent), m_done(BenchCalibration::FaceCount, false) {
    setMinimumSize(240, 180);
}

void ModuleFacesView::setFaces(const QVector<bool>& done, std::optional<int> next) {
    m_done = done;
    m_next = next;
    update();
}

QSize ModuleFacesView::sizeHint() const {
    return {320, 240};
}

void ModuleFacesView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Cell side is the tighter fit minus 4 px: at 320×240, min(80, 80) - 4 = 76, and origin (8, 6)
    // centres the 304×228 net.
    const int cell = qMin(width() / kColumns, height() / kRows) - 4;
    const QPoint origin((width() - kColumns * cell) / 2, (height() - kRows * cell) / 2);
    QFont font = painter.font();
    // Label size follows the cell but never drops below 10 px.
    font.setPixelSize(qMax(10, cell / 4));
    font.setBold(true);
    painter.setFont(font);
    for (int face = 0; face < BenchCalibration::FaceCount; ++face) {
        const QRect box(origin + kCells[face] * cell, QSize(cell, cell));
        // An empty optional compares unequal to every face.
        const bool next = m_next == face;
        QColor fill(QStringLiteral("#e0e0e0"));
        // value() gives false past the end of a shorter flag list; a face done is green even if it
        // is also next.
        if (m_done.value(face))
            fill = QColor(QStringLiteral("#7bc67b"));
        else if (next)
            fill = QColor(QStringLiteral("#ffd54f"));
        painter.setBrush(fill);
        painter.setPen(QPen(next ? QColor(QStringLiteral("#e65100")) : Qt::darkGray, next ? 4 : 1));
        painter.drawRect(box.adjusted(2, 2, -2, -2));
        painter.setPen(Qt::black);
        const QString label = BenchCalibration::faceName(BenchCalibration::Face(face));
        painter.drawText(box, Qt::AlignCenter, m_done.value(face) ? label + QStringLiteral(" ✓") : label);
    }
}
