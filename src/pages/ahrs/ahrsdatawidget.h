#pragma once

// The live data page of the AHRS unit: numeric read-outs, three scrolling plots (acceleration,
// angular rate, attitude with temperature), lost-packet and time-sync checks, and the
// recording of the received stream. Drawing runs at its own rates, whatever the data rate.

#include "core/payloadrecords.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QTimer>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <memory>

class LayoutScaler;
class LockerButton;
class QComboBox;
class QCustomPlot;
class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

class AHRSDataWidget : public QWidget {
    Q_OBJECT
public:
    explicit AHRSDataWidget(QWidget* parent = nullptr);
    ~AHRSDataWidget() override;

    static constexpr int kCurveCount = 10;
    static constexpr quint32 kCurveCapacity = 500;

    // Curves 0..2 acceleration x, y, z; 3..5 angular rate x, y, z; 6..8 roll, pitch, yaw;
    // 9 temperature.
    quint32 curvePointCount(int curve) const;
    QVector<double> curveValues(int curve) const;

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
    enum Plot { AccelPlot, GyroPlot, AttitudePlot, PlotCount };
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

    struct Curve {
        QVector<double> time;
        QVector<double> value;
        quint32 count = 0;
    };
    struct ZoomState {
        bool userZoomed = false;
        bool pressed = false;
        qint64 pressMs = 0;
        bool wheeled = false;
        qint64 wheelMs = 0;
    };

    void buildForm();
    QWidget* buildReadouts(QWidget* parent);
    QWidget* buildChecks(QWidget* parent);
    QWidget* buildSettings(QWidget* parent);
    void buildPlots();
    // A collapsible section: its header shows whether the body is open.
    LockerButton* sectionHeader(const QString& objectName, const QString& text, QWidget* parent);
    void showSection(LockerButton* header, QWidget* body, bool open);

    bool curveShown(int curve) const;
    void appendPoints(double t);
    void refreshPlots(double t);
    void refreshReadouts();
    void checkLostPacket(quint32 timeStamp);
    void autoRange();
    void checkPressHold();
    void checkWheelHold();
    void onUserZoom(Plot plot, bool wheel);

    void onRecordIconPressed();
    void startRecording();
    void stopRecording();
    void onLinkClosed();
    void showRecordIcon(bool recording);

    // Lost packets.
    quint32 m_lostPackets = 0;
    quint32 m_frameIntervalMs = 10;
    quint32 m_lastTimeStamp = 0;
    bool m_lossDetect = false;
    bool m_timeSyncDetect = false;
    quint32 m_lastSyncStamp = 0;

    // Refresh rates and the free-zoom hold.
    int m_zoomHoldSeconds = 10;
    float m_plotRateHz = 50.0f;
    float m_readoutRateHz = 5.0f;
    QTimer m_autoRangeTimer;
    QTimer m_pressHoldTimer;
    QTimer m_wheelHoldTimer;
    QElapsedTimer m_clock; // monotonic milliseconds of the press and wheel marks
    ZoomState m_zoom[PlotCount];

    // Times in seconds; the marks count from the first record.
    double m_startTime = 0;
    double m_lastAppend = 0;
    double m_lastPlotRefresh = 0;
    double m_lastReadoutRefresh = 0;
    int m_selections[PlotCount] = {};
    Curve m_curves[kCurveCount];
    mutable QMutex m_curveMutex;
    AhrsData m_record;
    float m_accNorm = 0;
    float m_gyroNorm = 0;

    QString m_lastSaveDir;

    QCustomPlot* m_plots[PlotCount] = {};
    QComboBox* m_selectors[PlotCount] = {};
    QLabel* m_readouts[ReadoutCount] = {};
    QWidget* m_readoutArea = nullptr;
    QWidget* m_settingsPanel = nullptr;
    LockerButton* m_readoutHeader = nullptr;
    LockerButton* m_settingsHeader = nullptr;
    QPushButton* m_losePktStart = nullptr;
    QPushButton* m_timeSyncButton = nullptr;
    QLabel* m_recordIcon = nullptr;
    QLabel* m_savePathLabel = nullptr;
    QLabel* m_plotRateLabel = nullptr;
    QLabel* m_readoutRateLabel = nullptr;
    QLabel* m_zoomHoldLabel = nullptr;
    std::unique_ptr<LayoutScaler> m_scaler;
};
