#pragma once

// One unit's tile on the station page, to be read from a step away: the link, the scanned label
// and the module's serial number, the step with its progress bar, and at the end a large PASS
// (green) or FAIL (red) with the reason in words. Its texts grow with the tile.

#include "stationform.h"

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

class StationTileView : public QFrame {
    Q_OBJECT
public:
    explicit StationTileView(QWidget* parent = nullptr);

    void display(const StationTile& tile, bool running);

Q_SIGNALS:
    void stopClicked();
    void removeClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_link = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_serial = nullptr;
    QLabel* m_step = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_verdict = nullptr;
    QLabel* m_reason = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_remove = nullptr;
};
