#pragma once

// The live data page of the AHRS unit: numeric read-outs, three scrolling plots (acceleration,
// angular rate, attitude with temperature), lost-packet and time-sync checks, and the
// recording of the received stream. A view over AhrsStream, which decides what enters the
// curves and when the plots and read-outs are due, and over LivePageHelper, which records and
// keeps the zoom holds; this class builds the form and draws.

#include "ahrsstream.h"
#include "core/streamclock.h"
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
class ReadoutLabel;
class QPushButton;

class AHRSDataWidget : public QWidget {
    Q_OBJECT
public:
    explicit AHRSDataWidget(QWidget* parent = nullptr, const Clock& clock = StreamClock::instance());
    ~AHRSDataWidget() override;

    const AhrsStream& stream() const { return m_stream; }

public Q_SLOTS:
    void slot_display_ahrs_value(int id, QVariant var1, QVariant var2);
    void slot_on_mouse_wheel_1();
    void slot_on_mouse_press_1();
    void slot_on_mouse_wheel_2();
    void slot_on_mouse_press_2();
    void slot_on_mouse_wheel_3();
    void slot_on_mouse_press_3();
    void on_btn_reset_data_clicked();
    void on_hs_ahrs_update_rate_valueChanged(int value);
    void on_hs_label_update_rate_valueChanged(int value);
    void on_spinBox_valueChanged(int arg1);
    void on_btn_set_customLayout_clicked();
    void on_btn_lose_pkt_start_clicked();
    void on_btn_lose_pkt_reset_clicked();
    void on_spinBox_lose_pkt_valueChanged(int arg1);
    void on_btn_open_time_sync_detect_clicked();
    void on_btn_select_data_rate_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum Readout {
        AccX,
        AccY,
        AccZ,
        GyroX,
        GyroY,
        GyroZ,
        Temp,
        Roll,
        Pitch,
        Yaw,
        AccNorm,
        GyrNorm,
        McuTime,
        TimeSync,
        LostPackets,
        MagX,
        MagY,
        MagZ,
        ReadoutCount
    };

    void buildForm();
    QWidget* buildReadouts(QWidget* parent);
    QWidget* buildChecks(QWidget* parent);
    void buildPlots();

    void showReadout(Readout readout, const QString& value);
    void refreshPlots();
    void refreshReadouts();
    void autoRange();

    void showRecording(bool recording, const QString& path);

    AhrsStream m_stream;
    LivePageHelper* m_helper = nullptr;

    QCustomPlot* m_plots[AhrsStream::PlotCount] = {};
    QComboBox* m_selectors[AhrsStream::PlotCount] = {};
    ReadoutLabel* m_readouts[ReadoutCount] = {};
    QWidget* m_readoutArea = nullptr;
    LockerButton* m_readoutHeader = nullptr;
    LockerButton* m_settingsHeader = nullptr;
    QPushButton* m_losePktStart = nullptr;
    QPushButton* m_timeSyncButton = nullptr;
    QLabel* m_recordIcon = nullptr;
    QLabel* m_savePathLabel = nullptr;
    LivePlotForm::SettingsPanel m_settings;
    std::unique_ptr<LayoutScaler> m_scaler;
};
