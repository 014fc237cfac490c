#include "stationtileview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

void setPixelSize(QWidget* widget, int pixels, bool bold = false) {
    QFont font = widget->font();
    font.setPixelSize(std::max(8, pixels));
    font.setBold(bold);
    widget->setFont(font);
}

} // namespace

StationTileView::StationTileView(QWidget* parent) : QFrame(parent) {
    setObjectName("stationTile");
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    m_link = new QLabel(this);
    m_link->setObjectName("label_tile_link");
    m_stop = new QPushButton(tr("停止"), this);
    m_stop->setObjectName("btn_tile_stop");
    m_remove = new QPushButton(tr("移除"), this);
    m_remove->setObjectName("btn_tile_remove");
    m_label = new QLabel(this);
    m_label->setObjectName("label_tile_label");
    m_serial = new QLabel(this);
    m_serial->setObjectName("label_tile_serial");
    m_serial->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_step = new QLabel(this);
    m_step->setObjectName("label_tile_step");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("progressBar_tile");
    m_progress->setRange(0, 100);
    m_verdict = new QLabel(this);
    m_verdict->setObjectName("label_tile_verdict");
    m_verdict->setAlignment(Qt::AlignCenter);
    m_reason = new QLabel(this);
    m_reason->setObjectName("label_tile_reason");
    m_reason->setAlignment(Qt::AlignCenter);
    m_reason->setWordWrap(true);
    // The reason wraps to the tile's width; it never asks for a wider tile.
    m_reason->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // Texts are sized from the tile (below); a label never asks for more height than the tile
    // gives, so four tiles fit the page at any window size. Link names, scanned labels, serial
    // numbers and reasons come from outside: never markup.
    for (QLabel* label : {m_link, m_label, m_serial, m_step, m_verdict, m_reason}) {
        label->setMinimumHeight(1);
        label->setTextFormat(Qt::PlainText);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(m_link, 1);
    top->addWidget(m_stop);
    top->addWidget(m_remove);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(m_label);
    column->addWidget(m_serial);
    column->addWidget(m_step);
    column->addWidget(m_progress);
    column->addWidget(m_verdict, 1);
    column->addWidget(m_reason);
    connect(m_stop, &QPushButton::clicked, this, &StationTileView::stopClicked);
    connect(m_remove, &QPushButton::clicked, this, &StationTileView::removeClicked);
}

void StationTileView::display(const StationTile& tile, bool running) {
    using State = StationTile::State;
    m_link->setText(StationForm::linkText(tile.link));
    m_link->setToolTip(tile.link);
    m_label->setText(tile.label.isEmpty() ? QString() : tr("条码：%1").arg(tile.label));
    m_serial->setText(
        tr("序列号：%1").arg(tile.serialNumber.isEmpty() ? QStringLiteral("—") : tile.serialNumber));
    m_step->setText(tile.step.isEmpty() ? tr("等待开始") : StationForm::stepText(tile.step));
    m_progress->setValue(tile.progress);
    m_stop->setVisible(tile.state == State::Running || tile.state == State::Stopping);
    m_stop->setEnabled(tile.state == State::Running);
    m_remove->setVisible(!running);
    QString verdict;
    QString colour = QStringLiteral("#f4f4f4");
    QString reason;
    switch (tile.state) {
    case State::Waiting:
        break;
    case State::Running:
        verdict = tr("测试中");
        colour = QStringLiteral("#fff6d5");
        break;
    case State::Stopping:
        verdict = tr("正在停止");
        colour = QStringLiteral("#fff6d5");
        break;
    case State::Passed:
        verdict = QStringLiteral("PASS");
        colour = QStringLiteral("#1e9e3a");
        break;
    case State::Failed:
        verdict = QStringLiteral("FAIL");
        colour = QStringLiteral("#d02020");
        reason = StationForm::failureText(tile);
        break;
    case State::Stopped:
        // The verdict says it all; the reason would only repeat it.
        verdict = tr("已停止");
        colour = QStringLiteral("#9a9a9a");
        break;
    }
    m_verdict->setText(verdict);
    m_reason->setText(reason);
    const bool ended =
        tile.state == State::Passed || tile.state == State::Failed || tile.state == State::Stopped;
    const QString text = ended ? QStringLiteral("white") : QStringLiteral("black");
    setStyleSheet(
        QStringLiteral("QFrame#stationTile{background-color:%1;border:2px solid #808080;border-radius:6px;}"
                       "QLabel{color:%2;background:transparent;}")
            .arg(colour, text));
}

void StationTileView::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Sized from the tile, so a quarter of a 1920 x 1080 screen still reads from two metres;
    // the texts together take about two thirds of its height, the rest is spacing.
    const int h = height();
    const int w = width();
    setPixelSize(m_link, std::min(h / 20, w / 16));
    setPixelSize(m_label, std::min(h / 22, w / 30));
    // A 24-digit serial number stays on one line of the tile.
    setPixelSize(m_serial, std::min(h / 18, w / 26), true);
    setPixelSize(m_step, std::min(h / 14, w / 10), true);
    setPixelSize(m_verdict, std::min(h / 5, w / 4), true);
    // A failure names its value and limit: up to two lines.
    setPixelSize(m_reason, std::min(h / 16, w / 20), true);
    m_progress->setFixedHeight(std::max(8, h / 16));
}
