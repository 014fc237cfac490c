#pragma once

// The data page of a device with an array of up to 33 inertial units: the chosen unit's
// acceleration, angular rate, acceleration norm and temperature as numbers and as three
// scrolling plots, and the recording of the received stream. A view over Imu33Stream, which
// decides what enters the series and when curves and numbers are due, and over LivePageHelper,
// which records and keeps the zoom holds; this class builds the form and draws.

#include "core/streamclock.h"
#include "imu33stream.h"
#include "widgets/livepagehelper.h"
#include "widgets/liveplotform.h"

#include <QVariant>
#include <QWidget>
#include <memory>

class LayoutScaler;
class LockerButton;
class QComboBox;
class QCustomPlot;
class QLabel;
class QPushButton;

class Imu33DataWidget : public QWidget {
    Q_OBJECT
public:
    explicit Imu33DataWidget(QWidget* parent = nullptr, const Clock& clock = StreamClock::instance());
    ~Imu33DataWidget() override;

    const Imu33Stream& stream() const { return m_stream; }

public Q_SLOTS:
    void slot_display_ahrs_array_value(int id, QVariant var1, QVariant var2);
    void on_comboBox_module_9imu_select_currentIndexChanged(int index);
    void slot_on_mouse_wheel_1();
    void slot_on_mouse_press_1();
    void slot_on_mouse_wheel_2();
    void slot_on_mouse_press_2();
    void slot_on_mouse_wheel_3();
    void slot_on_mouse_press_3();
    void on_btn_save_33imu_data_clicked();
    void on_btn_set_customLayout_clicked();
    void on_hs_ahrs_update_rate_valueChanged(int value);
    void on_hs_label_update_rate_valueChanged(int value);
    void on_spinBox_valueChanged(int arg1);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    QWidget* buildNumbers(QWidget* parent);
    QWidget* buildRecording(QWidget* parent);
    void buildPlots();

    void refreshCurves();
    void refreshNumbers();
    void autoRange();
    void noteUserZoom(Imu33Stream::Plot plot, ZoomHold::Input input);

    void showRecording(bool recording, const QString& path);

    Imu33Stream m_stream;
    LivePageHelper* m_helper = nullptr;

    QCustomPlot* m_plots[Imu33Stream::PlotCount] = {};
    QComboBox* m_selectors[Imu33Stream::PlotCount] = {};
    QLabel* m_accX = nullptr;
    QLabel* m_accY = nullptr;
    QLabel* m_accZ = nullptr;
    QLabel* m_gyroX = nullptr;
    QLabel* m_gyroY = nullptr;
    QLabel* m_gyroZ = nullptr;
    QLabel* m_accNorm = nullptr;
    QLabel* m_temperature = nullptr;
    QPushButton* m_saveButton = nullptr;
    QLabel* m_pathLabel = nullptr;
    LockerButton* m_settingsHeader = nullptr;
    LivePlotForm::SettingsPanel m_settings;
    std::unique_ptr<LayoutScaler> m_scaler;
};
