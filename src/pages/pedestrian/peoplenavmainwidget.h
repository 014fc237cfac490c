#pragma once

// The pedestrian navigation page: the walked track in the horizontal plane with a red marker at
// the start, the latest record as numbers, the track reset of the device and the recording of
// the received stream. A view over PedestrianTrack, which keeps the track and its drawing copy
// and decides when numbers are due, and over LivePageHelper, which records and keeps the zoom
// hold; this class builds the form and draws.

#include "core/clock.h"
#include "pedestriantrack.h"
#include "widgets/livepagehelper.h"

#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <memory>

class LayoutScaler;
class QCPItemRect;
class QCustomPlot;
class QLabel;
class QMouseEvent;
class QPushButton;
class QWheelEvent;

class PeopleNavMainWidget : public QWidget {
    Q_OBJECT
public:
    explicit PeopleNavMainWidget(QWidget* parent = nullptr, const Clock& clock = Clock::system());
    ~PeopleNavMainWidget() override;

    const PedestrianTrack& track() const { return m_track; }

public Q_SLOTS:
    void slot_display_people_nav_value(int id, QVariant var1, QVariant var2);
    void on_btn_clear_track_clicked();
    void on_btn_save_data_clicked();
    void slot_on_mouse_wheel(QWheelEvent* event);
    void slot_on_mouse_press(QMouseEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    QWidget* buildNumbers(QWidget* parent);
    void buildPlot();
    void placeStartMarker();

    void refreshNumbers();
    // Fits the drawing copy's grid to the view and asks for one redraw soon.
    void drawTrack();
    void autoRange();

    PedestrianTrack m_track;
    LivePageHelper* m_helper = nullptr;
    QTimer m_replotTimer;

    QCustomPlot* m_plot = nullptr;
    QCPItemRect* m_startMarker = nullptr;
    QLabel* m_rotationLabel = nullptr;
    QPushButton* m_saveButton = nullptr;
    QHash<QString, QLabel*> m_labels;
    std::unique_ptr<LayoutScaler> m_scaler;
};
