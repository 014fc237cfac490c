/*
 * A replay window that opens a .dat or .asc recording in a ReplayPlayer, with play and pause,
 * speed and a timeline. Player signals update the file label, position label, slider and
 * StreamClock. The slider maps 0..10000 onto 0..durationUs. While the handle is held, m_sliderHeld
 * keeps position updates off it and holds the seek until release. Clicks and keys seek through a
 * queued call. Closing the window deletes it, closes the player and hands the pages' clock back to
 * the link.
 */
#include "replaywidget.h"

#include "core/recordingsidecar.h"
#include "core/settingmanager.h"
#include "core/streamclock.h"
#include "link/replayplayer.h"
#include "widgets/userprompts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QSlider>

namespace {

// Timeline resolution: in a 60-second recording each step is 6 ms.
constexpr int kSliderSteps = 10000;

// A click on the timeline puts the position where the click lands, not one page step nearer.
class ClickToPositionStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // With the left button set here, a press jumps straight to the clicked position.
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

ReplayWidget::ReplayWidget(QWidget* parent) : QWidget(parent) {
    m_player = new ReplayPlayer(Clock::system(), this);
    // Closed means gone: the replay ends and the menu entry opens a fresh window.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(720, 200);

    auto* buttonOpen = new QPushButton(tr("打开记录"), this);
    buttonOpen->setObjectName("buttonReplayOpen");
    m_buttonPlay = new QPushButton(tr("播放"), this);
    m_buttonPlay->setObjectName("buttonReplayPlay");
    m_buttonPlay->setEnabled(false);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName("sliderReplayPosition");
    m_slider->setRange(0, kSliderSteps);
    // Parented to the slider so it is deleted with it, since setStyle does not take ownership.
    auto* sliderStyle = new ClickToPositionStyle;
    sliderStyle->setParent(m_slider);
    m_slider->setStyle(sliderStyle);
    m_slider->setEnabled(false);
    m_labelPosition = new QLabel(timeText(0) + " / " + timeText(0), this);
    m_labelPosition->setObjectName("labelReplayPosition");
    m_comboSpeed = new QComboBox(this);
    m_comboSpeed->setObjectName("comboBoxReplaySpeed");
    for (double speed : {0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0})
        m_comboSpeed->addItem(QString::number(speed) + "×", speed);
    m_comboSpeed->addItem(tr("最快"), ReplayPlayer::kAsFastAsPossible);
    // Index 2 is the 1× entry.
    m_comboSpeed->setCurrentIndex(2);
    m_labelFile = new QLabel(tr("拖入或打开一个 .dat 记录文件"), this);
    m_labelFile->setObjectName("labelReplayFile");
    m_labelSidecar = new QLabel(this);
    m_labelSidecar->setObjectName("labelReplaySidecar");
    m_labelSidecar->setWordWrap(true);
    // A file's name and its sidecar's texts are the recording's, never markup.
    m_labelFile->setTextFormat(Qt::PlainText);
    m_labelSidecar->setTextFormat(Qt::PlainText);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_labelFile, 0, 0, 1, 5);
    grid->addWidget(buttonOpen, 1, 0);
    grid->addWidget(m_buttonPlay, 1, 1);
    grid->addWidget(m_slider, 1, 2);
    grid->addWidget(m_labelPosition, 1, 3);
    grid->addWidget(m_comboSpeed, 1, 4);
    grid->addWidget(m_labelSidecar, 2, 0, 1, 5);
    grid->setColumnStretch(2, 1);

    connect(buttonOpen, &QPushButton::clicked, this, &ReplayWidget::chooseFile);
    connect(m_buttonPlay, &QPushButton::clicked, this,
            [this] { m_player->isPlaying() ? m_player->pause() : m_player->play(); });
    connect(m_player, &ReplayPlayer::playingChanged, this,
            [this](bool playing) { m_buttonPlay->setText(playing ? tr("暂停") : tr("播放")); });
    connect(m_player, &ReplayPlayer::positionChanged, this, &ReplayWidget::showPosition);
    connect(m_player, &ReplayPlayer::indexProgress, this, &ReplayWidget::showIndexProgress);
    connect(m_comboSpeed, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { m_player->setSpeed(m_comboSpeed->currentData().toDouble()); });
    // A click or a drag seeks where the timeline is let go; keys seek at once.
    connect(m_slider, &QSlider::sliderPressed, this, [this] { m_sliderHeld = true; });
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        m_sliderHeld = false;
        seekToTimeline();
    });
    // Queued because, when actionTriggered fires, the slider position has moved but the value has
    // not yet been set. SliderMove is left out because drags seek on release.
    connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!m_sliderHeld)
                        seekToTimeline();
                },
                Qt::QueuedConnection);
    });
}

ReplayWidget::~ReplayWidget() = default;

// 3,723,456,789 µs gives ms 3,723,456: hours 1, minutes 62 % 60 = 2, seconds 3723 % 60 = 3, and
// 456 ms, so "1:02:03.456".
QString ReplayWidget::timeText(qint64 us) {
    const qint64 ms = us / 1000;
    const qint64 hours = ms / 3600000;
    const QString rest = QStringLiteral("%1:%2.%3")
                             .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
                             .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                             .arg(ms % 1000, 3, 10, QLatin1Char('0'));
    // Hours appear only when above zero, without padding.
    return hours > 0 ? QStringLiteral("%1:").arg(hours) + rest : rest;
}

void ReplayWidget::chooseFile() {
    // Said before the chooser: a file chosen while a link is open would only be refused.
    QString why;
    // Checked before the file chooser opens.
    if (!ReplayPlayer::mayOpen(&why)) {
        UserPrompts::warning(this, tr("提示"), why);
        return;
    }
    const QString path = UserPrompts::current().openFileName(this, tr("打开数据文件"),
                                                             SettingManager::instance().ahrsDataSavePath(),
                                                             tr("数据格式 (*.dat *.asc)"));
    if (path.isEmpty())
        return;
    // The chosen file's folder becomes the next starting folder.
    SettingManager::instance().setAhrsDataSavePath(QFileInfo(path).absolutePath());
    openFile(path);
}

bool ReplayWidget::openFile(const QString& path) {
    QString error;
    // On failure the warning shows the player's error, and the controls keep their state.
    if (!m_player->open(path, &error)) {
        UserPrompts::warning(this, tr("提示"), error);
        return false;
    }
    showIndexProgress(m_player->indexedPercent());
    RecordingSidecar sidecar;
    // The sidecar's description lines are joined with two spaces; a failed read shows a fixed note
    // instead.
    m_labelSidecar->setText(RecordingSidecar::read(path, &sidecar, &error) ? sidecar.describe().join("  ")
                                                                           : tr("没有记录说明文件"));
    m_buttonPlay->setEnabled(true);
    m_slider->setEnabled(true);
    // The speed chosen before any file was open is applied before playback starts.
    m_player->setSpeed(m_comboSpeed->currentData().toDouble());
    m_player->play();
    return true;
}

void ReplayWidget::showIndexProgress(int percent) {
    // A long recording plays while the rest of it is indexed: the count and the timeline grow.
    m_labelFile->setText(percent < 100
                             ? tr("回放：%1（正在建立索引 %2%，已有 %3 帧）")
                                   .arg(m_player->path())
                                   .arg(percent)
                                   .arg(m_player->frameCount())
                             : tr("回放：%1（%2 帧）").arg(m_player->path()).arg(m_player->frameCount()));
    // The duration shown also grows while indexing goes on.
    showPosition(m_player->positionUs());
}

void ReplayWidget::seekToTimeline() {
    // A value of 2500 with a 60,000,000 µs duration seeks to 15,000,000 µs.
    m_player->seek(qint64(double(m_slider->value()) / kSliderSteps * double(m_player->durationUs())));
}

void ReplayWidget::showPosition(qint64 us) {
    // The pages draw on the recording's time while it plays.
    StreamClock::instance().followReplay(us);
    m_labelPosition->setText(timeText(us) + " / " + timeText(m_player->durationUs()));
    // The handle is left alone while held, and a zero duration skips the division.
    if (!m_sliderHeld && m_player->durationUs() > 0)
        m_slider->setValue(int(double(us) / double(m_player->durationUs()) * kSliderSteps));
}

void ReplayWidget::closeEvent(QCloseEvent* event) {
    // Closing the window ends the replay: the link panels may connect again, and the pages'
    // time is the machine's again.
    m_player->close();
    StreamClock::instance().followLink();
    QWidget::closeEvent(event);
}
