#include "pcanwidget.h"

#include "widgets/commonwidgets.h"
#include "widgets/userprompts.h"

#include "core/appstate.h"
#include "core/commonfunctions.h"
#include "core/log.h"
#include "core/protocolids.h"
#include "link/canadapterprobe.h"
#include "link/linkworkerthread.h"
#include "link/pcanbasic.h"
#include "link/recvdatahandlemanager.h"
#include "link/serialportmanager.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace {
const char* const kNoAdapter = QT_TRANSLATE_NOOP("pCanWidget", "未检测到 USB-CAN 设备");
const char* const kAdapterLost = QT_TRANSLATE_NOOP("pCanWidget", "USB-CAN 设备已经被拔出");
} // namespace

pCanWidget::pCanWidget(QWidget* parent) : QWidget(parent) {
    buildForm();
    m_comboBoxPcanId->addItem(tr("AHRS系列 "), 100);
    for (const pcan::BaudEntry& entry : pcan::kBaudEntries)
        m_comboBoxPcanBaud->addItem(entry.text, entry.code);
    showAdapters(pcan::probeChannels());
    m_probe = new CanAdapterProbe(this);
    connect(m_probe, &CanAdapterProbe::finished, this, &pCanWidget::showAdapters);
    m_comboBoxPcanName->installEventFilter(this);
    m_btnConnectPcan->setProperty("isConnected", false);
    connect(m_btnConnectPcan, &QPushButton::clicked, this, &pCanWidget::on_btn_connect_pcan_clicked);
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalCloseApp, this,
            &pCanWidget::closeOnAppExit);
}

// The link's own destructor ends its thread.
pCanWidget::~pCanWidget() = default;

void pCanWidget::buildForm() {
    auto* grid = new QGridLayout(this);
    auto addRow = [&](int row, const char* labelName, const QString& text, QComboBox*& box,
                      const char* boxName) {
        auto* label = new QLabel(text, this);
        label->setObjectName(labelName);
        box = new QComboBox(this);
        box->setObjectName(boxName);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
    };
    addRow(0, "label_2", tr("串口号："), m_comboBoxPcanName, "comboBox_pcan_name");
    addRow(1, "label_3", tr("设备ID："), m_comboBoxPcanId, "comboBox_pcan_id");
    addRow(2, "label", tr("波特率："), m_comboBoxPcanBaud, "comboBox_pcan_baud");
    m_btnConnectPcan = new QPushButton(tr("连接"), this);
    m_btnConnectPcan->setObjectName("btn_connect_pcan");
    grid->addWidget(m_btnConnectPcan, 3, 0, 1, 2);
    m_labelTip = new QLabel(this);
    m_labelTip->setObjectName("labelTip");
    grid->addWidget(m_labelTip, 4, 0, 1, 2);
}

QStringList pCanWidget::probeAdapters() {
    return CanAdapterProbe::adapterNames(pcan::probeChannels());
}

void pCanWidget::showAdapters(const QList<TPCANHandle>& channels) {
    const QString previous = m_comboBoxPcanName->currentText();
    QStringList adapters = CanAdapterProbe::adapterNames(channels);
    if (adapters.isEmpty())
        adapters << tr(kNoAdapter);
    m_comboBoxPcanName->clear();
    m_comboBoxPcanName->addItems(adapters);
    const int index = m_comboBoxPcanName->findText(previous);
    if (index >= 0)
        m_comboBoxPcanName->setCurrentIndex(index);
    SetAdjustToContentOfComboBox(m_comboBoxPcanName);
}

void pCanWidget::SetAdjustToContentOfComboBox(QComboBox* comboBox) {
    const QFontMetrics metrics(comboBox->view()->font());
    int widest = 0;
    for (int i = 0; i < comboBox->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(comboBox->itemText(i)));
    comboBox->view()->setMinimumWidth(widest + comboBox->view()->verticalScrollBar()->sizeHint().width() +
                                      20);
}

bool pCanWidget::eventFilter(QObject* watched, QEvent* event) {
    // The list is refilled when the probe reports.
    if (watched == m_comboBoxPcanName && event->type() == QEvent::MouseButtonPress)
        m_probe->start();
    return QWidget::eventFilter(watched, event);
}

void pCanWidget::on_btn_connect_pcan_clicked() {
    if (!m_clicks.accept())
        return;
    if (RecvDataHandleManager::instance()->replayRunning()) {
        UserPrompts::information(this, tr("提示"), tr("正在回放记录，请先关闭回放窗口再连接设备"));
        return;
    }

    if (m_btnConnectPcan->property("isConnected").toBool()) {
        // As the serial panel does: the module may be left erased, so the user decides.
        if (g_upgradeRunning) {
            if (!UserPrompts::question(this, tr("警告"), tr("固件正在升级当中,是否断开连接")))
                return;
            g_upgradeCancel = true;
        }
        if (g_stationRunning) {
            if (!UserPrompts::question(this, tr("警告"), tr("产线工位正在测试当中,是否断开连接")))
                return;
            g_stationStop = true;
        }
        Q_EMIT SignalClosePCan();
        Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(PageMessage::LinkClosed, 0, 0);
        return;
    }
    const auto channel = quint16(m_comboBoxPcanName->currentText().section('#', 1).trimmed().toUInt());
    const auto baudCode = quint16(m_comboBoxPcanBaud->currentData().toUInt());
    // Known beforehand to fail (an interface that is down): the user is told what to run instead.
    const QString refusal = pcan::openRefusal(channel, baudCode);
    if (!refusal.isEmpty()) {
        m_labelTip->setText(refusal);
        UserPrompts::warning(this, tr("错误"), refusal);
        return;
    }
    SerialPortManager* hub = SerialPortManager::instance();
    hub->setCanChannel(channel);
    hub->setCanBaudCode(baudCode);
    hub->setCanTxId(m_comboBoxPcanId->currentData().toUInt());

    if (m_link) {
        Q_EMIT SignalOpenPCan();
        return;
    }
    m_link = std::make_unique<LinkWorkerThread>();
    WorkerThread* worker = m_link->worker();
    connect(worker, &WorkerThread::SignalPCanIsOpen, this, &pCanWidget::slot_update_pcan_open_status);
    connect(this, &pCanWidget::SignalOpenPCan, worker, &WorkerThread::slot_open_pcan_port);
    connect(this, &pCanWidget::SignalClosePCan, worker, &WorkerThread::slot_close_pcan_port);
    m_link->start(&WorkerThread::slot_connection_to_pcan);
}

void pCanWidget::setConnectedLook(bool connected) {
    m_btnConnectPcan->setEnabled(true);
    m_btnConnectPcan->setText(connected ? tr("断开") : tr("连接"));
    m_btnConnectPcan->setProperty("isConnected", connected);
    CommonFunctions::refreshStyle(m_btnConnectPcan);
}

void pCanWidget::slot_update_pcan_open_status(SerialState status) {
    SerialPortManager* hub = SerialPortManager::instance();
    switch (int(status)) {
    case CanOpened:
        m_labelTip->clear();
        setConnectedLook(true);
        hub->linkOpened(m_link->worker());
        break;
    case CanClosed:
        setConnectedLook(false);
        hub->linkClosed(m_link->worker());
        break;
    case CanLost: {
        // A SocketCAN interface taken down fails every write and hears nothing until it is up
        // again: the user must act, and is told how.
        const QString networkDown = pcan::openRefusal(hub->canChannel(), hub->canBaudCode());
        closeLostLink(networkDown.isEmpty() ? tr(kAdapterLost) : networkDown);
        if (!networkDown.isEmpty())
            UserPrompts::warning(this, tr("错误"), networkDown);
        break;
    }
    case PortBusy:
        setConnectedLook(false);
        UserPrompts::critical(this, tr("错误"), tr("串口不存在或已经被占用 "));
        break;
    case CanOpenFailed:
        setConnectedLook(false);
        hub->linkClosed(m_link->worker());
        UserPrompts::critical(this, tr("错误"), tr("关闭的串口不存在 "));
        break;
    default:
        break;
    }
}

// As a pulled serial adapter: the pages reset and hear that the link closed.
void pCanWidget::closeLostLink(const QString& why) {
    setConnectedLook(false);
    SerialPortManager::instance()->linkClosed(m_link->worker());
    g_ahrsRecording = false;
    auto* hub = RecvDataHandleManager::instance();
    Q_EMIT hub->SignalResetPage();
    Q_EMIT hub->SignalSendMessageToPage(PageMessage::LinkClosed, 0, 0);
    m_labelTip->setText(why);
    LOG_INFO() << why;
}

void pCanWidget::closeOnAppExit() {
    if (m_link)
        Q_EMIT SignalClosePCan();
    CommonFunctions::delayMs(50);
    if (m_link)
        m_link->stop();
}
