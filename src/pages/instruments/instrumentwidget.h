#pragma once

// The instrument page: the attitude of the module on a compass and an attitude indicator,
// and its measurements as ten labels.

#include <QVariant>
#include <QWidget>
#include <memory>

class LayoutScaler;
class QADI;
class QCompass;
class QLabel;

class InstrumentWidget : public QWidget {
    Q_OBJECT
public:
    explicit InstrumentWidget(QWidget* parent = nullptr);
    ~InstrumentWidget() override;

public Q_SLOTS:
    void slot_display_ahrs_value(int id, QVariant var1, QVariant var2);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum Reading { AccX, AccY, AccZ, GyroX, GyroY, GyroZ, Roll, Pitch, Yaw, Temp, ReadingCount };

    void buildForm();

    QCompass* m_compass = nullptr;
    QADI* m_adi = nullptr;
    QWidget* m_labelArea = nullptr;
    QLabel* m_labels[ReadingCount] = {};
    double m_lastLabelRefresh = 0; // seconds since the epoch
    std::unique_ptr<LayoutScaler> m_scaler;
};
