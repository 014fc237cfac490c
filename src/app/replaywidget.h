#pragma once

// The replay window: a recording played through the live pages, with play and pause, a
// timeline to seek on, the speed, the position in the recording's own time and the
// recording's sidecar. A thin view over ReplayPlayer.

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class ReplayPlayer;

class ReplayWidget : public QWidget {
    Q_OBJECT
public:
    explicit ReplayWidget(QWidget* parent = nullptr);
    ~ReplayWidget() override;

    // Opens a recording and starts playing it; false (and the reason shown) when it cannot.
    bool openFile(const QString& path);
    ReplayPlayer& player() { return *m_player; }

    // "mm:ss.mmm" (hours in front when there are any)
    static QString timeText(qint64 us);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void chooseFile();
    void showPosition(qint64 us);
    void showIndexProgress(int percent);
    void seekToTimeline();

    ReplayPlayer* m_player = nullptr;
    QLabel* m_labelFile = nullptr;
    QLabel* m_labelSidecar = nullptr;
    QPushButton* m_buttonPlay = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_labelPosition = nullptr;
    QComboBox* m_comboSpeed = nullptr;
    bool m_sliderHeld = false;
};
