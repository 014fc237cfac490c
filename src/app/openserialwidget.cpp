/*
 * Builds the serial connection panel and drives a ModuleLink it owns from the port box, the baud
 * box and one button. A one-second timer, and the pointer entering the port box, start a
 * background SerialPortScan. The first list it returns always fills the box. Later lists fill it
 * only when the port names change and no link is in use. A click runs the replay, upgrade and
 * station checks, then closes the link, opens it at a listed or typed rate, or runs the baud
 * search. The button's isConnected property is the shared state that the click handler, port
 * watching and program exit read. The connected look is set from the link's stateReported signal,
 * and also by runAutoSearch once a search ends.
 */
#include "openserialwidget.h"

#include "displaywidgetsmanager.h"

#include "widgets/commonwidgets.h"
#include "widgets/userprompts.h"

#include "core/commonfunctions.h"
#include "core/log.h"
#include "core/pacing.h"
#include "core/protocolids.h"
#include "core/settingmanager.h"
#include "link/linkworker.h"
#include "link/modulelink.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "link/serialopenfailure.h"
#include "link/serialportmanager.h"
#include "link/serialportscan.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>

namespace {
// Wait per tried rate during the auto search, in milliseconds. It goes through
// Pacing::fromEnvironment().timeout, which gives the value actually used.
constexpr int kAutoStepMs = 1500;
constexpr int kPortWatchIntervalMs = 1000;
// Typed custom rates below this are refused in openLink.
constexpr int kMinimumBaud = 300;

// Keeps the text before the first '#', trimmed: "COM3 # USB Serial" gives "COM3". Text without '#'
// comes back whole and trimmed.
QString portNameOf(const QString& description) {
    return description.section('#', 0, 0).trimmed();
}
} // namespace

// Rates from baudList come first, then "Custom", then "Auto". So m_baudEntryCount - 2 is the
// Custom index and m_baudEntryCount - 1 is the Auto index. With DeviceListing::WhileMade the ports
// are read at once; otherwise the first scan fills the box.
OpenSerialWidget::OpenSerialWidget(QWidget* parent, DeviceListing listing)
    : QWidget(parent), m_link(std::make_unique<ModuleLink>()) {
    buildForm();
    connect(m_link.get(), &ModuleLink::stateReported, this,
            &OpenSerialWidget::slot_update_serial_open_status);
    connect(m_link.get(), &ModuleLink::deviceLost, this, &OpenSerialWidget::onDeviceLost);
    // Both boxes go through eventFilter: mouse moves are swallowed, and entering the port box
    // starts a scan.
    m_comboBoxPort->installEventFilter(this);
    m_comboBoxbaud->installEventFilter(this);

    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalCloseApp, this,
            &OpenSerialWidget::slot_clos_app);

    for (quint32 rate : SerialPortManager::baudList())
        m_comboBoxbaud->addItem(QString::number(rate), rate);
    m_comboBoxbaud->addItem("Custom");
    m_comboBoxbaud->addItem("Auto");
    // With eight listed rates the count is 10, so Custom is index 8 and Auto is index 9.
    m_baudEntryCount = m_comboBoxbaud->count();
    m_portScan = new SerialPortScan(this);
    connect(m_portScan, &SerialPortScan::finished, this, &OpenSerialWidget::followPortChanges);
    if (listing == DeviceListing::WhileMade)
        showFirstPorts(SerialPortManager::instance()->ports());
    // While no link is open, the list follows adapters plugged in and pulled out.
    m_portWatchTimer = new QTimer(this);
    connect(m_portWatchTimer, &QTimer::timeout, this, &OpenSerialWidget::listDevices);
    m_portWatchTimer->start(kPortWatchIntervalMs);
    // Connected only after the items are added, so filling the box does not toggle editability.
    connect(m_comboBoxbaud, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &OpenSerialWidget::on_comboBoxbaud_currentIndexChanged);
    m_comboBoxbaud->setCurrentIndex(SettingManager::instance().baudIndex());
    // Called by hand because setCurrentIndex emits nothing when the saved index equals the current
    // one, for example 0.
    on_comboBoxbaud_currentIndexChanged(m_comboBoxbaud->currentIndex());
    connect(m_buttonConnect, &QPushButton::clicked, this, &OpenSerialWidget::on_button_connect_clicked);
    // Read by linkInUse, the click handler and slot_clos_app to tell whether the port is open.
    m_buttonConnect->setProperty("isConnected", false);
}

// The link's own destructor ends its thread.
OpenSerialWidget::~OpenSerialWidget() = default;

void OpenSerialWidget::buildForm() {
    resize(kDesignedSize);
    auto* grid = new QGridLayout(this);
    const QMargins defaults = grid->contentsMargins();
    // Left 9 and top 10, the default right margin, and no bottom margin.
    grid->setContentsMargins(9, 10, defaults.right(), 0);
    m_comboBoxPort = new QComboBox(this);
    m_comboBoxPort->setObjectName("comboBoxPort");
    m_comboBoxPort->setView(new QListView(m_comboBoxPort));
    m_comboBoxPort->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_comboBoxbaud = new QComboBox(this);
    m_comboBoxbaud->setObjectName("comboBoxbaud");
    m_comboBoxbaud->setView(new QListView(m_comboBoxbaud));
    m_buttonConnect = new QPushButton(tr("连接"), this);
    m_buttonConnect->setObjectName("button_connect");
    QFont buttonFont = m_buttonConnect->font();
    buttonFont.setPointSize(14);
    m_buttonConnect->setFont(buttonFont);
    m_labelTip = new QLabel(this);
    m_labelTip->setObjectName("labelTip");
    m_portCaption = new QLabel(tr("串口号："), this);
    m_baudCaption = new QLabel(tr("波特率："), this);
    grid->addWidget(m_portCaption, 0, 0);
    grid->addWidget(m_comboBoxPort, 0, 1);
    grid->addWidget(m_baudCaption, 2, 0);
    grid->addWidget(m_comboBoxbaud, 2, 1);
    // The button spans both columns; rows 1 and 3 stay empty.
    grid->addWidget(m_buttonConnect, 4, 0, 1, 2);
    grid->addWidget(m_labelTip, 5, 0, 1, 2);
}

void OpenSerialWidget::arrangeInOneRow() {
    // A widget holds only one layout, so the old one must go before the QHBoxLayout can be set.
    delete layout(); // the widgets stay; only their arrangement goes
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->addWidget(m_portCaption);
    row->addWidget(m_comboBoxPort, 1);
    row->addWidget(m_baudCaption);
    row->addWidget(m_comboBoxbaud);
    row->addWidget(m_buttonConnect);
    row->addWidget(m_labelTip);
    QFont buttonFont = m_buttonConnect->font();
    // Undoes the 14-point size set in buildForm, so the button matches the one-row text.
    buttonFont.setPointSize(font().pointSize());
    m_buttonConnect->setFont(buttonFont);
}

void OpenSerialWidget::on_comboBoxbaud_currentIndexChanged(int index) {
    // Only the Custom entry is editable, so a rate can be typed there. With a count of 10, only
    // index 8 is editable.
    m_comboBoxbaud->setEditable(index == m_baudEntryCount - 2);
}

void OpenSerialWidget::refreshPortBox(const QList<SerialPortEntry>& ports, const QString& selected) {
    const QString remembered = m_comboBoxPort->currentText();
    // Must run before m_listedPorts is replaced, because choosePort compares the new list with the
    // previous one.
    const QString chosen = choosePort(ports, m_listedPorts, selected, SettingManager::instance().lastPort());
    m_listedPorts = portNames(ports);
    m_comboBoxPort->clear();
    const QFontMetrics metrics(m_comboBoxPort->view()->font());
    int widest = 0;
    for (const SerialPortEntry& port : ports) {
        m_comboBoxPort->addItem(port.text());
        widest = qMax(widest, metrics.horizontalAdvance(port.text()));
        LOG_DEBUG() << "nameList[i]" << port.text();
    }
    LOG_DEBUG() << "combobox->currentText()" << remembered;
    // Widest item text plus 20 plus the scroll bar's width. For example 150 + 20 + 17 gives 187
    // pixels.
    m_comboBoxPort->view()->setMinimumWidth(widest + 20 +
                                            m_comboBoxPort->view()->verticalScrollBar()->sizeHint().width());
    // If the chosen name is not in the list, indexOf gives -1 and the box ends with no selection.
    m_comboBoxPort->setCurrentIndex(m_listedPorts.indexOf(chosen));
}

bool OpenSerialWidget::isSearching() const {
    return m_link->isSearching();
}

void OpenSerialWidget::showFirstPorts(const QList<SerialPortEntry>& ports) {
    m_portsListed = true;
    // Set before refreshPortBox so choosePort sees the previous list equal to this one, and no
    // port counts as new.
    m_listedPorts = portNames(ports);
    refreshPortBox(ports, SettingManager::instance().lastPort());
}

bool OpenSerialWidget::linkInUse() const {
    // In use while connected, while a baud search runs, or while the link's context holds a
    // pending open request.
    return m_buttonConnect->property("isConnected").toBool() || m_link->isSearching() ||
           m_link->context()->openRequested;
}

void OpenSerialWidget::listDevices() {
    // The first scan always runs. Later ticks and hovers scan only while no link is in use.
    if (!m_portsListed || !linkInUse())
        m_portScan->start();
}

void OpenSerialWidget::followPortChanges(const QList<SerialPortEntry>& ports) {
    if (!m_portsListed) {
        showFirstPorts(ports);
        return;
    }
    // An open list is not changed under the user's pointer; the next scan brings it up to date.
    if (linkInUse() || m_comboBoxPort->view()->isVisible())
        return;
    // Only the names are compared, so a changed description under an unchanged name does not
    // refresh the box. The current selection's port name is passed as the wish.
    if (portNames(ports) != m_listedPorts)
        refreshPortBox(ports, portNameOf(m_comboBoxPort->currentText()));
}

bool OpenSerialWidget::eventFilter(QObject* watched, QEvent* event) {
    // Returning true stops every mouse move to the watched boxes.
    if (event->type() == QEvent::MouseMove)
        return true;
    // The pointer on its way to the list: it is read again, in time for the click.
    if (watched == m_comboBoxPort && event->type() == QEvent::Enter)
        listDevices();
    return QWidget::eventFilter(watched, event);
}

void OpenSerialWidget::clearLinkFlags() {
    // Both recording flags and dataSeen are reset before each open and after each close.
    m_link->context()->recording(RecordingFiles::Main) = false;
    m_link->context()->recording(RecordingFiles::Imu33) = false;
    m_link->context()->dataSeen = false;
}

// The checks run in a fixed order: replay, upgrade, station test, empty port, empty baud, then
// cancelling a running search. The debounce comes only after all of them.
void OpenSerialWidget::on_button_connect_clicked() {
    m_labelTip->clear();
    if (RecvDataHandleManager::instance()->replayRunning()) {
        // The pages show a recording: a module's stream and device commands would mix into it.
        m_labelTip->setText(tr("正在回放记录"));
        UserPrompts::information(this, tr("提示"), tr("正在回放记录，请先关闭回放窗口再连接设备"));
        return;
    }
    // The upgrade question comes whether or not the button shows connected; cancelling the dialog
    // leaves everything as it was.
    if (m_link && SendDataHandleManager::instance()->upgradeRunningOn(m_link->worker())) {
        if (!UserPrompts::question(this, tr("警告"), tr("固件正在升级当中,是否断开连接")))
            return;
        SendDataHandleManager::instance()->cancelUpgrade();
    }
    // A station test only stops the click while a link is connected.
    if (DisplayWidgetsManager::instance()->stationTesting() &&
        m_buttonConnect->property("isConnected").toBool()) {
        if (!UserPrompts::question(this, tr("警告"), tr("产线工位正在测试当中,是否断开连接")))
            return;
        DisplayWidgetsManager::instance()->stopStation();
    }
    const QString portName = portNameOf(m_comboBoxPort->currentText());
    if (portName.isEmpty()) {
        UserPrompts::information(this, tr("提示"), tr("请选择串口号"));
        return;
    }
    const QString baudText = m_comboBoxbaud->currentText();
    if (baudText.isEmpty()) {
        UserPrompts::information(this, tr("提示"), tr("请选择波特率"));
        return;
    }
    // A second click while Auto searches cancels the search, and searchBaud in runAutoSearch then
    // returns 0.
    if (baudText == "Auto" && m_link->isSearching()) {
        m_link->cancelBaudSearch();
        LOG_DEBUG() << "send close serial signal";
        return;
    }
    // The config is written only while idle, so a click that closes the link does not replace the
    // open link's settings.
    if (!m_link->isSearching() && !m_buttonConnect->property("isConnected").toBool()) {
        LinkConfig config;
        config.port = portName;
        // "Auto" and an untyped "Custom" give 0 here. openLink checks Custom and sends Auto to the
        // search.
        config.baud = baudText.toInt();
        m_link->setConfig(config);
    }
    if (!m_clicks.accept())
        return;

    if (m_buttonConnect->property("isConnected").toBool())
        closeLink();
    else
        openLink();
}

void OpenSerialWidget::closeLink() {
    // While a file is being recorded the link stays open, and the user must stop recording first.
    if (m_link->context()->recording(RecordingFiles::Main)) {
        UserPrompts::warning(this, tr("提示"), tr("请关闭保存AHRS数据之后才能断开串口"));
        return;
    }
    if (m_link->context()->recording(RecordingFiles::Imu33)) {
        UserPrompts::warning(this, tr("提示"), tr("请关闭保存数据之后才能断开串口"));
        return;
    }
    m_comboBoxPort->setEnabled(true);
    m_comboBoxbaud->setEnabled(true);
    auto* hub = RecvDataHandleManager::instance();
    // The rate is the selected entry's item data; the Custom entry has none and gives 0.
    Q_EMIT hub->SignalSendMessageToPage(PageMessage::LinkClosed, false,
                                        m_comboBoxbaud->currentData().toInt());
    m_link->close();
    LOG_DEBUG() << "send close serial signal";
    // Pages that do not show live data ignore it.
    Q_EMIT hub->SignalSendMessageToPage(PageMessage::PagesLinkClosed, QVariant(), QVariant());
    clearLinkFlags();
    LOG_INFO() << "关闭串口";
}

void OpenSerialWidget::openLink() {
    // The text must be digits with no leading zero: "115200" passes, while "0", "+9600" and "9600
    // " fail. toLongLong then refuses, for example, 250.
    const bool custom = m_comboBoxbaud->currentIndex() == m_baudEntryCount - 2;
    if (custom) {
        const QString typed = m_comboBoxbaud->currentText();
        if (!QRegularExpression("^[1-9]\\d*$").match(typed).hasMatch()) {
            UserPrompts::warning(this, tr("警告"), tr("请检查波特率是否为纯数字"));
            return;
        }
        if (typed.toLongLong() < kMinimumBaud) {
            UserPrompts::warning(this, tr("警告"), tr("波特率必须大于300"));
            return;
        }
    }
    clearLinkFlags();
    if (m_comboBoxbaud->currentText() == "Auto") {
        runAutoSearch();
        return;
    }
    // The baud index and port are saved before open, whether or not the open succeeds.
    SettingManager::instance().setBaudIndex(m_comboBoxbaud->currentIndex());
    SettingManager::instance().setLastPort(m_link->config().port);
    m_link->open();
    LOG_INFO() << "打开串口";
}

void OpenSerialWidget::runAutoSearch() {
    // The button reads disconnect during the search, and the label shows each rate as it is tried.
    m_buttonConnect->setText(tr("断开"));
    // Blocks in nested event loops until a rate answers or the search is cancelled; 0 means
    // cancelled.
    const quint32 rate = m_link->searchBaud(
        SerialPortManager::baudList(), int(Pacing::fromEnvironment().timeout(kAutoStepMs)),
        [this](quint32 trying) { m_labelTip->setText(tr("查询波特率") + QString::number(trying)); });
    m_labelTip->clear();
    if (rate == 0) {
        // Cancelled by a click: the port is closed and the panel shows it.
        setConnectedLook(false);
        return;
    }
    const int index = m_comboBoxbaud->findData(rate);
    // Selecting the found rate also makes the box uneditable through currentIndexChanged.
    m_comboBoxbaud->setCurrentIndex(index);
    LOG_DEBUG() << "auto 选择的波特率" << rate;
    SettingManager::instance().setBaudIndex(index);
    LOG_INFO() << "成功连接串口";
    setConnectedLook(true);
}

void OpenSerialWidget::setConnectedLook(bool connected) {
    m_buttonConnect->setText(connected ? tr("断开") : tr("连接"));
    m_buttonConnect->setProperty("isConnected", connected);
    m_comboBoxPort->setEnabled(!connected);
    m_comboBoxbaud->setEnabled(!connected);
    // Called after the property changes, so the button's look follows the new value.
    CommonFunctions::refreshStyle(m_buttonConnect);
}

void OpenSerialWidget::slot_update_serial_open_status(SerialState state) {
    LOG_DEBUG() << "SignalSerialIsOpen: " << int(state);
    // Failed and closed states go to the idle look. During a search each tried rate opens and
    // closes the port, so the button keeps its disconnect text and no failure warning appears.
    if (state == SerialOpened) {
        setConnectedLook(true);
    } else if (state == SerialOpenFailed || state == SerialClosed) {
        setConnectedLook(false);
        if (m_link->isSearching())
            m_buttonConnect->setText(tr("断开"));
        else if (state == SerialOpenFailed)
            UserPrompts::warning(this, tr("警告"), serialOpenFailureText(m_link->config().port));
    }
    // Forwarded for every state, including ones this method ignores.
    Q_EMIT SignalUpdateConnectStatueLable(state);
}

void OpenSerialWidget::onDeviceLost() {
    // Cleared first so closeLink's Main recording check does not refuse to close the lost port.
    m_link->context()->recording(RecordingFiles::Main) = false;
    Q_EMIT RecvDataHandleManager::instance()->SignalResetPage();
    closeLink();
    LOG_INFO() << "串口设备已经被拔出";
}

void OpenSerialWidget::slot_clos_app() {
    // A search in progress runs in nested event loops, which return at once after the quit: it
    // must end here or it would spin and keep the program from ending.
    m_link->cancelBaudSearch();
    // Closes only a connected worker. The search was cancelled just above.
    if (m_link->worker() && m_buttonConnect->property("isConnected").toBool()) {
        m_link->close();
        LOG_INFO() << "send close serial signal";
    }
    CommonFunctions::delayMs(50);
    // stop runs only when a worker exists, and the debug line only when stop returns true.
    if (m_link->worker() && m_link->stop()) {
        LOG_DEBUG() << "m_thread exit sucess";
    }
    LOG_DEBUG() << "app closed success";
}
