#include "openserialwidget.h"

#include "widgets/commonwidgets.h"
#include "widgets/userprompts.h"

#include "core/appstate.h"
#include "core/commonfunctions.h"
#include "core/log.h"
#include "core/pacing.h"
#include "core/protocolids.h"
#include "core/settingmanager.h"
#include "link/linkworkerthread.h"
#include "link/recvdatahandlemanager.h"
#include "link/serialopenfailure.h"
#include "link/serialportmanager.h"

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
constexpr int kAutoStepMs = 1500;
constexpr int kPlugOutIntervalMs = 1000;
constexpr int kPortWatchIntervalMs = 1000;
constexpr int kMinimumBaud = 300;

QString portNameOf(const QString& description) {
    return description.section('#', 0, 0).trimmed();
}
} // namespace

OpenSerialWidget::OpenSerialWidget(QWidget* parent) : QWidget(parent) {
    buildForm();
    m_plugOutTimer = new QTimer(this);
    connect(m_plugOutTimer, &QTimer::timeout, this, &OpenSerialWidget::checkPlugOut);
    m_comboBoxPort->installEventFilter(this);
    m_comboBoxbaud->installEventFilter(this);

    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalCloseApp, this,
            &OpenSerialWidget::slot_clos_app);

    for (quint32 rate : SerialPortManager::baudList())
        m_comboBoxbaud->addItem(QString::number(rate), rate);
    m_comboBoxbaud->addItem("Custom");
    m_comboBoxbaud->addItem("Auto");
    m_baudEntryCount = m_comboBoxbaud->count();
    // At start nothing counts as just plugged in: the port used last is chosen if it is there.
    // Listing the ports is the slowest step of the window's start: it is done once here.
    const QList<SerialPortEntry> ports = SerialPortManager::instance()->ports();
    m_listedPorts = portNames(ports);
    refreshPortBox(ports, SettingManager::instance().lastPort());
    // While no link is open, the list follows adapters plugged in and pulled out.
    m_portWatchTimer = new QTimer(this);
    connect(m_portWatchTimer, &QTimer::timeout, this, &OpenSerialWidget::followPortChanges);
    m_portWatchTimer->start(kPortWatchIntervalMs);
    connect(m_comboBoxbaud, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &OpenSerialWidget::on_comboBoxbaud_currentIndexChanged);
    m_comboBoxbaud->setCurrentIndex(SettingManager::instance().baudIndex());
    on_comboBoxbaud_currentIndexChanged(m_comboBoxbaud->currentIndex());
    connect(m_buttonConnect, &QPushButton::clicked, this, &OpenSerialWidget::on_button_connect_clicked);
    m_buttonConnect->setProperty("isConnected", false);
}

// The link's own destructor ends its thread.
OpenSerialWidget::~OpenSerialWidget() = default;

void OpenSerialWidget::buildForm() {
    resize(kDesignedSize);
    auto* grid = new QGridLayout(this);
    const QMargins defaults = grid->contentsMargins();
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
    grid->addWidget(m_buttonConnect, 4, 0, 1, 2);
    grid->addWidget(m_labelTip, 5, 0, 1, 2);
}

void OpenSerialWidget::arrangeInOneRow() {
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
    buttonFont.setPointSize(font().pointSize());
    m_buttonConnect->setFont(buttonFont);
}

void OpenSerialWidget::on_comboBoxbaud_currentIndexChanged(int index) {
    m_comboBoxbaud->setEditable(index == m_baudEntryCount - 2);
}

void OpenSerialWidget::refreshPortBox(const QList<SerialPortEntry>& ports, const QString& selected) {
    const QString remembered = m_comboBoxPort->currentText();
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
    m_comboBoxPort->view()->setMinimumWidth(widest + 20 +
                                            m_comboBoxPort->view()->verticalScrollBar()->sizeHint().width());
    m_comboBoxPort->setCurrentIndex(m_listedPorts.indexOf(chosen));
}

void OpenSerialWidget::followPortChanges() {
    const bool linkInUse =
        m_buttonConnect->property("isConnected").toBool() || m_autoSearching || g_portOpenRequested;
    // An open list is not changed under the user's pointer; the hover refills it anyway.
    if (linkInUse || m_comboBoxPort->view()->isVisible())
        return;
    const QList<SerialPortEntry> ports = SerialPortManager::instance()->ports();
    if (portNames(ports) != m_listedPorts)
        refreshPortBox(ports, portNameOf(m_comboBoxPort->currentText()));
}

bool OpenSerialWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove)
        return true;
    if (watched == m_comboBoxPort && event->type() == QEvent::Enter)
        refreshPortBox(SerialPortManager::instance()->ports(), portNameOf(m_comboBoxPort->currentText()));
    return QWidget::eventFilter(watched, event);
}

void OpenSerialWidget::clearLinkFlags() {
    g_upgradeRunning = false;
    g_ahrsRecording = false;
    g_imu33Recording = false;
    g_dataSeen = false;
}

void OpenSerialWidget::on_button_connect_clicked() {
    m_labelTip->clear();
    if (RecvDataHandleManager::instance()->replayRunning()) {
        // The pages show a recording: a module's stream and device commands would mix into it.
        m_labelTip->setText(tr("正在回放记录"));
        UserPrompts::information(this, tr("提示"), tr("正在回放记录，请先关闭回放窗口再连接设备"));
        return;
    }
    if (g_upgradeRunning) {
        if (!UserPrompts::question(this, tr("警告"), tr("固件正在升级当中,是否断开连接")))
            return;
        g_upgradeCancel = true;
    }
    if (g_stationRunning && m_buttonConnect->property("isConnected").toBool()) {
        if (!UserPrompts::question(this, tr("警告"), tr("产线工位正在测试当中,是否断开连接")))
            return;
        g_stationStop = true;
    }
    const QString portName = portNameOf(m_comboBoxPort->currentText());
    if (portName.isEmpty()) {
        UserPrompts::information(this, tr("提示"), tr("请选择串口号"));
        return;
    }
    g_portName.set(portName);
    const QString baudText = m_comboBoxbaud->currentText();
    if (baudText.isEmpty()) {
        UserPrompts::information(this, tr("提示"), tr("请选择波特率"));
        return;
    }
    g_baudRateText.set(baudText);
    if (baudText == "Auto" && m_autoSearching) {
        m_autoSearching = false;
        Q_EMIT SignalAutoConnectionSerial(false);
        LOG_DEBUG() << "send close serial signal";
        return;
    }
    if (!m_clicks.accept())
        return;

    if (m_buttonConnect->property("isConnected").toBool())
        closeLink();
    else
        openLink();
}

void OpenSerialWidget::closeLink() {
    if (g_ahrsRecording) {
        UserPrompts::warning(this, tr("提示"), tr("请关闭保存AHRS数据之后才能断开串口"));
        return;
    }
    if (g_imu33Recording) {
        UserPrompts::warning(this, tr("提示"), tr("请关闭保存数据之后才能断开串口"));
        return;
    }
    m_comboBoxPort->setEnabled(true);
    m_comboBoxbaud->setEnabled(true);
    auto* hub = RecvDataHandleManager::instance();
    Q_EMIT hub->SignalSendMessageToPage(PageMessage::LinkClosed, false,
                                        m_comboBoxbaud->currentData().toInt());
    Q_EMIT SignalCloseSerial();
    LOG_DEBUG() << "send close serial signal";
    // Pages that do not show live data ignore it.
    Q_EMIT hub->SignalSendMessageToPage(PageMessage::PagesLinkClosed, QVariant(), QVariant());
    clearLinkFlags();
    g_portOpenRequested = false;
    LOG_INFO() << "关闭串口";
}

void OpenSerialWidget::openLink() {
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
    SerialPortManager::instance()->setBaudRate(m_comboBoxbaud->currentData().toUInt());
    SettingManager::instance().setBaudIndex(m_comboBoxbaud->currentIndex());
    SettingManager::instance().setLastPort(g_portName.get());
    // Set before the worker opens the port: it reports a failure while the flag is clear.
    g_portOpenRequested = true;
    if (!m_link)
        startWorker();
    else
        Q_EMIT SignalOpenSerial();
    LOG_INFO() << "打开串口";
}

void OpenSerialWidget::runAutoSearch() {
    m_autoSearching = true;
    m_buttonConnect->setText(tr("断开"));
    const QList<quint32>& rates = SerialPortManager::baudList();
    const int stepMs = int(Pacing::fromEnvironment().timeout(kAutoStepMs));
    // The worker refuses to open while no open was requested.
    g_portOpenRequested = true;
    for (int step = 0; m_autoSearching; ++step) {
        const quint32 rate = rates[step % rates.size()];
        g_baudRateText.set(QString::number(rate));
        m_labelTip->setText(tr("查询波特率") + QString::number(rate));
        if (m_link) {
            Q_EMIT SignalAutoConnectionSerial(true);
            LOG_DEBUG() << "send open serial signal";
        } else {
            startWorker();
        }
        CommonFunctions::delayMs(stepMs);
        if (g_dataSeen) {
            m_autoSearching = false;
            const int index = m_comboBoxbaud->findData(rate);
            m_comboBoxbaud->setCurrentIndex(index);
            SerialPortManager::instance()->setBaudRate(rate);
            LOG_DEBUG() << "auto 选择的波特率" << rate;
            m_labelTip->clear();
            SettingManager::instance().setBaudIndex(index);
            LOG_INFO() << "成功连接串口";
            setConnectedLook(true);
            return;
        }
        if (!m_autoSearching)
            break;
        Q_EMIT SignalAutoConnectionSerial(false);
    }
    // Cancelled by a click: the port is closed and the panel shows it.
    g_portOpenRequested = false;
    m_labelTip->clear();
    setConnectedLook(false);
}

void OpenSerialWidget::startWorker() {
    m_link = std::make_unique<LinkWorkerThread>();
    WorkerThread* worker = m_link->worker();
    SerialPortManager::instance()->bindWorker(worker);
    connect(worker, &WorkerThread::SignalSerialIsOpen, this,
            &OpenSerialWidget::slot_update_serial_open_status);
    connect(this, &OpenSerialWidget::SignalCloseSerial, worker, &WorkerThread::slot_close_serial_port);
    connect(this, &OpenSerialWidget::SignalOpenSerial, worker, &WorkerThread::slot_open_serial_port);
    connect(this, &OpenSerialWidget::SignalAutoConnectionSerial, worker,
            &WorkerThread::slot_auto_connection_serial_port);
    // The worker is deleted as its thread finishes.
    connect(worker, &QObject::destroyed, this,
            [] { LOG_DEBUG() << "(m_work_ptr m_thread_ptr)reset sucess"; });
    m_link->start(&WorkerThread::slot_open_serial_port);
}

void OpenSerialWidget::setConnectedLook(bool connected) {
    m_buttonConnect->setText(connected ? tr("断开") : tr("连接"));
    m_buttonConnect->setProperty("isConnected", connected);
    m_comboBoxPort->setEnabled(!connected);
    m_comboBoxbaud->setEnabled(!connected);
    CommonFunctions::refreshStyle(m_buttonConnect);
}

void OpenSerialWidget::slot_update_serial_open_status(SerialState state) {
    auto* worker = qobject_cast<WorkerThread*>(sender());
    if (!worker)
        return;
    LOG_DEBUG() << "SignalSerialIsOpen: " << int(state);
    if (state == SerialOpened) {
        m_plugOutTimer->start(kPlugOutIntervalMs);
        SerialPortManager::instance()->linkOpened(worker);
        setConnectedLook(true);
    } else if (state == SerialOpenFailed || state == SerialClosed) {
        m_plugOutTimer->stop();
        SerialPortManager::instance()->linkClosed(worker);
        setConnectedLook(false);
        if (m_autoSearching) {
            m_buttonConnect->setText(tr("断开"));
        } else if (state == SerialOpenFailed) {
            // The open did not happen: plug-out detection and the pages must not think it did.
            g_portOpenRequested = false;
            UserPrompts::warning(this, tr("警告"), serialOpenFailureText(g_portName.get()));
        }
    }
    Q_EMIT SignalUpdateConnectStatueLable(state);
}

void OpenSerialWidget::checkPlugOut() {
    QStringList present;
    for (const QString& description : SerialPortManager::instance()->portDescriptions())
        present << portNameOf(description);
    if (present.contains(g_portName.get()) || !g_portOpenRequested)
        return;
    g_ahrsRecording = false;
    Q_EMIT RecvDataHandleManager::instance()->SignalResetPage();
    closeLink();
    LOG_INFO() << "串口设备已经被拔出";
}

void OpenSerialWidget::slot_clos_app() {
    // A search in progress runs in nested event loops, which return at once after the quit: it
    // must end here or it would spin and keep the program from ending.
    m_autoSearching = false;
    if (m_link && m_buttonConnect->property("isConnected").toBool()) {
        Q_EMIT SignalCloseSerial();
        LOG_INFO() << "send close serial signal";
    }
    CommonFunctions::delayMs(50);
    if (m_link && m_link->stop()) {
        LOG_DEBUG() << "m_thread exit sucess";
    }
    LOG_DEBUG() << "app closed success";
}
