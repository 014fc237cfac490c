/*
 * Builds the USB-CAN panel and drives a CAN-mode ModuleLink it owns from the adapter, device ID
 * and bit-rate boxes and a connect button. Adapters come from pcan::probeChannels. With WhileMade
 * they are read at once; otherwise a CanAdapterProbe reports them when a press on the adapter box
 * starts it. A click closes a connected link after the upgrade and station checks. Otherwise it
 * reads the channel and bit-rate code, asks pcan::openRefusal, and opens. The link's stateReported
 * drives the button's look, the error prompts and the handling of a lost adapter.
 */
#include "pcanwidget.h"

#include "displaywidgetsmanager.h"

#include "widgets/commonwidgets.h"
#include "widgets/userprompts.h"

#include "core/commonfunctions.h"
#include "core/log.h"
#include "core/protocolids.h"
#include "link/canadapter.h"
#include "link/canadapterprobe.h"
#include "link/linkworker.h"
#include "link/modulelink.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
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
// The QT_TRANSLATE_NOOP context is the class name, so the tr calls in this class find these texts'
// translations.
const char* const kNoAdapter = QT_TRANSLATE_NOOP("pCanWidget", "未检测到 USB-CAN 设备");
const char* const kAdapterLost = QT_TRANSLATE_NOOP("pCanWidget", "USB-CAN 设备已经被拔出");
} // namespace

pCanWidget::pCanWidget(QWidget* parent, DeviceListing listing)
    : QWidget(parent), m_link(std::make_unique<ModuleLink>()) {
    buildForm();
    connect(m_link.get(), &ModuleLink::stateReported, this, &pCanWidget::slot_update_pcan_open_status);
    // The only device entry; its data, 100, becomes config.id.
    m_comboBoxPcanId->addItem(tr("AHRS系列 "), 100);
    for (const pcan::BaudEntry& entry : pcan::kBaudEntries)
        m_comboBoxPcanBaud->addItem(entry.text, entry.code);
    if (listing == DeviceListing::WhileMade)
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
    // The box is taken by reference, so each call sets the member passed in.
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
    // With no adapter, the placeholder text is the only item. Its channel parses to 0 when
    // connecting.
    if (adapters.isEmpty())
        adapters << tr(kNoAdapter);
    m_comboBoxPcanName->clear();
    m_comboBoxPcanName->addItems(adapters);
    // The previous selection is kept by text when it is still listed; otherwise the first item
    // stays selected.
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
    // The popup is as wide as the widest item plus the scroll bar plus 20 pixels.
    comboBox->view()->setMinimumWidth(widest + comboBox->view()->verticalScrollBar()->sizeHint().width() +
                                      20);
}

void pCanWidget::listDevices() {
    m_probe->start();
}

bool pCanWidget::eventFilter(QObject* watched, QEvent* event) {
    // The list is refilled when the probe reports.
    if (watched == m_comboBoxPcanName && event->type() == QEvent::MouseButtonPress)
        listDevices();
    return QWidget::eventFilter(watched, event);
}

void pCanWidget::on_btn_connect_pcan_clicked() {
    // Debounced first here, before any check runs.
    if (!m_clicks.accept())
        return;
    if (RecvDataHandleManager::instance()->replayRunning()) {
        UserPrompts::information(this, tr("提示"), tr("正在回放记录，请先关闭回放窗口再连接设备"));
        return;
    }

    // Disconnect path. The button's look changes later, when CanClosed arrives.
    if (m_btnConnectPcan->property("isConnected").toBool()) {
        // As the serial panel does: the module may be left erased, so the user decides.
        if (m_link && SendDataHandleManager::instance()->upgradeRunningOn(m_link->worker())) {
            if (!UserPrompts::question(this, tr("警告"), tr("固件正在升级当中,是否断开连接")))
                return;
            SendDataHandleManager::instance()->cancelUpgrade();
        }
        if (DisplayWidgetsManager::instance()->stationTesting()) {
            if (!UserPrompts::question(this, tr("警告"), tr("产线工位正在测试当中,是否断开连接")))
                return;
            DisplayWidgetsManager::instance()->stopStation();
        }
        m_link->close();
        Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(PageMessage::LinkClosed, 0, 0);
        return;
    }
    // Takes the text after '#': "PCAN-USB#81" gives 81. Text that is not a number gives 0.
    const auto channel = quint16(m_comboBoxPcanName->currentText().section('#', 1).trimmed().toUInt());
    const auto baudCode = quint16(m_comboBoxPcanBaud->currentData().toUInt());
    // Known beforehand to fail (an interface that is down): the user is told what to run instead.
    const QString refusal = pcan::openRefusal(channel, baudCode);
    if (!refusal.isEmpty()) {
        m_labelTip->setText(refusal);
        UserPrompts::warning(this, tr("错误"), refusal);
        return;
    }
    LinkConfig config;
    config.can = true;
    config.channel = channel;
    config.bitrateCode = baudCode;
    config.id = m_comboBoxPcanId->currentData().toUInt();
    m_link->setConfig(config);
    m_link->open();
}

void pCanWidget::setConnectedLook(bool connected) {
    m_btnConnectPcan->setEnabled(true);
    m_btnConnectPcan->setText(connected ? tr("断开") : tr("连接"));
    m_btnConnectPcan->setProperty("isConnected", connected);
    CommonFunctions::refreshStyle(m_btnConnectPcan);
}

void pCanWidget::slot_update_pcan_open_status(SerialState status) {
    switch (int(status)) {
    case CanOpened:
        m_labelTip->clear();
        setConnectedLook(true);
        break;
    case CanClosed:
        setConnectedLook(false);
        break;
    // If openRefusal has a text for the stored channel and rate, the interface is down. That text
    // goes to the tip and a warning; otherwise the tip says the adapter was pulled.
    case CanLost: {
        // A SocketCAN interface taken down fails every write and hears nothing until it is up
        // again: the user must act, and is told how.
        const LinkConfig config = m_link->config();
        const QString networkDown = pcan::openRefusal(config.channel, config.bitrateCode);
        closeLostLink(networkDown.isEmpty() ? tr(kAdapterLost) : networkDown);
        if (!networkDown.isEmpty())
            UserPrompts::warning(this, tr("错误"), networkDown);
        break;
    }
    // PortBusy and CanOpenFailed both return to the idle look and show a critical prompt.
    case PortBusy:
        setConnectedLook(false);
        UserPrompts::critical(this, tr("错误"), tr("串口不存在或已经被占用 "));
        break;
    case CanOpenFailed:
        setConnectedLook(false);
        UserPrompts::critical(this, tr("错误"), tr("关闭的串口不存在 "));
        break;
    default:
        break;
    }
}

// As a pulled serial adapter: the pages reset and hear that the link closed.
void pCanWidget::closeLostLink(const QString& why) {
    setConnectedLook(false);
    // The Main recording flag is cleared, as when a serial adapter is pulled.
    m_link->context()->recording(RecordingFiles::Main) = false;
    auto* hub = RecvDataHandleManager::instance();
    Q_EMIT hub->SignalResetPage();
    Q_EMIT hub->SignalSendMessageToPage(PageMessage::LinkClosed, 0, 0);
    m_labelTip->setText(why);
    LOG_INFO() << why;
}

void pCanWidget::closeOnAppExit() {
    // Closes only when a worker exists; stop is called either way.
    if (m_link->worker())
        m_link->close();
    CommonFunctions::delayMs(50);
    m_link->stop();
}
