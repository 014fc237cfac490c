/*
 * Builds the main window's form at fixed pixel positions for a designed 1189x762 size, then lets a
 * LayoutScaler rescale the registered parts on every resize. The three menu buttons are filled
 * from DisplayWidgetsManager tables. Each action carries its untranslated title, class name,
 * display flag and sub-page, and OnClickedAction uses these to decide whether a page, tool or
 * dialog is shown. The registry's checked-status signal puts the check mark back on the matching
 * entry. Version and link-closed messages from RecvDataHandleManager fill and clear the left
 * panel, and a 100 ms timer keeps the RX/TX counters, the replay lock and the status-bar text
 * current. Closing asks one question per running activity before the links are told to close.
 */
#include "mainwindow.h"

#include "core/appversion.h"
#include "displayareawidget.h"
#include "openserialwidget.h"
#include "pages/paramtable/allparameterwidget.h"
#include "pcanwidget.h"
#include "replaywidget.h"
#include "startup.h"
#include "widgets/commonwidgets.h"
#include "widgets/layoutscaler.h"
#include "widgets/userprompts.h"

#include "core/applifetime.h"
#include "core/commonfunctions.h"
#include "core/displayrecord.h"
#include "core/log.h"
#include "core/protocolids.h"
#include "core/settingmanager.h"
#include "core/versiontext.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace {

// One of the first three paths is held in m_connectIconPath and rescaled to the status label's
// size by showConnectIcon on each fit, so a resize never leaves a stretched icon.
const QString kIconClosed = QStringLiteral(":/images/resources/images/serial.png");
const QString kIconOpen = QStringLiteral(":/images/resources/images/serial_ok.png");
const QString kIconError = QStringLiteral(":/images/resources/images/serial_error.png");
const QString kCheckIcon = QStringLiteral(":/images/resources/images/check.png");
// Dynamic property names set on menu actions by fillMenu and read back by OnClickedAction,
// OnUpdateActionsCheckedStatus and retranslateUi.
constexpr char kDisplayFlag[] = "displayFlag";
constexpr char kSubPage[] = "subPage";
// A menu entry's untranslated title, from which its text in the window's language is made.
constexpr char kTitle[] = "title";

// The RX/TX texts are rewritten every 100 ms; the double-click hint appears only after the pointer
// has rested 500 ms on a counter.
constexpr int kCounterRefreshMs = 100;
constexpr int kCounterTipDelayMs = 500;

// The object name lets the constructor find the line again for the scaler; the geometry is in
// designed-form pixels.
QFrame* makeLine(QWidget* parent, const char* name, const QRect& geometry, QFrame::Shape shape) {
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setGeometry(geometry);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

// The form is built first because connectSlotsByName matches on_<objectName>_<signal> slots
// against children that must already carry their names; on_btn_mode_start_clicked and
// on_toolButtonMuti_triggered are wired only this way.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    // The pictures live in a static library: make sure they are registered.
    Q_INIT_RESOURCE(resources);
    buildForm();
    m_labelRx->installEventFilter(this);
    m_labelTx->installEventFilter(this);
    // The mode button is hidden and shown as pages change, so its size is kept while hidden.
    QSizePolicy keepPlace = m_btnModeStart->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_btnModeStart->setSizePolicy(keepPlace);
    QMetaObject::connectSlotsByName(this);

    // No menu exists yet, so this first pass sets only the button, caption and counter texts; the
    // menu entries get translated titles when fillMenu creates them.
    retranslateUi();
    setWindowTitle("DAZIrarav");

    // Two receivers share this signal: version and link-closed messages are handled directly, and
    // the lambda below handles only the backup comparison.
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, this,
            &MainWindow::slot_version_message);
    // The firmware page offers the table saved before an upgrade for comparison on the table page.
    connect(
        RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, this,
        [](int id, const QVariant& path, const QVariant&) {
            if (id != PageMessage::CompareParamBackup)
                return;
            // The page is shown first (sub-page 0) so the registry can hand it back; the cast
            // gives null for a missing or different page, and the comparison is then skipped.
            // Being queued, this runs from the event loop after the emitting code has returned.
            DisplayWidgetsManager* registry = DisplayWidgetsManager::instance();
            registry->showPage(QStringLiteral("AllParameterWidget"), 0);
            if (auto* page =
                    qobject_cast<AllParameterWidget*>(registry->page(QStringLiteral("AllParameterWidget"))))
                page->compareWithBackup(path.toString());
        },
        Qt::QueuedConnection);
    connect(m_serialPanel, &OpenSerialWidget::SignalUpdateConnectStatueLable, this,
            &MainWindow::slot_update_connect_label);
    // The last value label is the serial number; making it selectable lets it be copied.
    m_versionLabels.last()->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The designed form is the central area: the status bar below it keeps its own height.
    m_scaler = std::make_unique<LayoutScaler>(centralWidget(), kDesignedWidth, kDesignedHeight);
    // Every name listed must match one given in buildForm. record() runs after all registrations
    // and while the form still has its designed size.
    m_scaler->setKindMask(LayoutScaler::AllKinds);
    for (const char* name : {"line_mid", "line_left_top", "line_left_bottom", "line", "widgetLeft",
                             "widgetContent", "widgetRight", "widgetTabbar", "line_2", "line_3"}) {
        m_scaler->registerWidget(findChild<QWidget*>(name));
    }
    // The CAN panel follows the left column's width like the version panel below it.
    m_scaler->registerWidget(m_pcanPanel);
    m_scaler->record();

    // Starts with the closed-port icon until the serial panel reports a state.
    m_connectIconPath = kIconClosed;
    showConnectIcon();
    m_counterTimer = new QTimer(this);
    connect(m_counterTimer, &QTimer::timeout, this, &MainWindow::refreshCounters);
    m_counterTimer->start(kCounterRefreshMs);
    // Single-shot timers: Enter starts one and Leave stops it, so the hint shows only if the
    // pointer stays the full 500 ms.
    m_rxTipTimer = new QTimer(this);
    m_rxTipTimer->setSingleShot(true);
    m_rxTipTimer->setInterval(kCounterTipDelayMs);
    connect(m_rxTipTimer, &QTimer::timeout, this, [this] { showCounterTip(m_labelRx); });
    m_txTipTimer = new QTimer(this);
    m_txTipTimer->setSingleShot(true);
    m_txTipTimer->setInterval(kCounterTipDelayMs);
    connect(m_txTipTimer, &QTimer::timeout, this, [this] { showCounterTip(m_labelTx); });
}

MainWindow::~MainWindow() = default;

// Heights add up to the design: the 36-px tab bar and its line, then the content area from y=39
// with 723 px, 39 + 723 = 762 = kDesignedHeight.
void MainWindow::buildForm() {
    resize(kDesignedWidth, kDesignedHeight);
    setAcceptDrops(true);
    auto* central = new QWidget(this);
    central->setObjectName("centralwidget");
    setCentralWidget(central);
    buildTabBar(central);
    makeLine(central, "line", QRect(4, 36, 1189, 5), QFrame::HLine);

    auto* content = new QWidget(central);
    content->setObjectName("widgetContent");
    content->setGeometry(0, 39, 1189, 723);
    buildLeftColumn(content);
    // The divider at x=195 separates the 198-px left column from the display area starting at
    // x=200.
    makeLine(content, "line_mid", QRect(195, 4, 5, 718), QFrame::VLine);
    m_displayArea = new DisplayAreaWidget(content);
    m_displayArea->setObjectName("widgetRight");
    m_displayArea->setGeometry(200, 0, 991, 721);

    // Stretch 1 lets the integrity text take the status bar's free width.
    m_labelLinkIntegrity = new QLabel(this);
    m_labelLinkIntegrity->setObjectName("label_link_integrity");
    statusBar()->addPermanentWidget(m_labelLinkIntegrity, 1);
}

void MainWindow::buildTabBar(QWidget* central) {
    auto* tabbar = new QWidget(central);
    tabbar->setObjectName("widgetTabbar");
    tabbar->setGeometry(0, 0, 1189, 36);
    // InstantPopup opens the menu on a press, and the button's triggered signal carries the chosen
    // action. Buttons 111 px wide at x = 5, 120, 235 leave 4-px gaps.
    auto makeMenuButton = [tabbar](const char* name, int x) {
        auto* button = new QToolButton(tabbar);
        button->setObjectName(name);
        button->setGeometry(x, 5, 111, 28);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setPopupMode(QToolButton::InstantPopup);
        return button;
    };
    m_toolButtonMuti = makeMenuButton("toolButtonMuti", 5);
    m_toolButtonTool = makeMenuButton("toolButtonTool", 120);
    m_toolButtoHelp = makeMenuButton("toolButtoHelp", 235);

    // Counters sit at the bar's right end; the constructor's event filter turns them into
    // double-click reset targets.
    m_labelRx = makeLabel(tabbar, "label_rx", QString());
    m_labelRx->setGeometry(1000, 10, 100, 20);
    m_labelTx = makeLabel(tabbar, "label_tx", QString());
    m_labelTx->setGeometry(1100, 10, 80, 20);
    m_labelRx->setCursor(Qt::PointingHandCursor);
    m_labelTx->setCursor(Qt::PointingHandCursor);

    // Placed between the last menu button (ending at x=346) and the RX counter at x=1000: 370 +
    // 620 = 990.
    m_serialPanel = new OpenSerialWidget(tabbar, DeviceListing::OnRequest);
    m_serialPanel->setObjectName("widgetLeft_Top_Serial_customLayout");
    // Shown in the bar (the device is reached through it for the serial-only work, such as most
    // upgrade modes), so it takes one row there.
    m_serialPanel->arrangeInOneRow();
    m_serialPanel->setGeometry(370, 0, 620, 36);
}

void MainWindow::buildLeftColumn(QWidget* content) {
    auto* left = new QWidget(content);
    left->setObjectName("widgetLeft");
    left->setGeometry(0, 0, 198, 721);

    m_pcanPanel = new pCanWidget(left, DeviceListing::OnRequest);
    m_pcanPanel->setObjectName("widget_pcan");
    m_pcanPanel->setGeometry(0, 0, 201, 131);
    makeLine(left, "line_left_top", QRect(4, 130, 190, 5), QFrame::HLine);

    auto* version = new QWidget(left);
    version->setObjectName("widgetVersion_customLayout");
    version->setGeometry(0, 130, 201, 481);
    auto* grid = new QGridLayout(version);
    // Captions are kept untranslated (QT_TR_NOOP) so retranslateUi can call tr() on them again
    // after a language change. valueName is the value label's object name.
    const struct {
        const char* caption;
        const char* valueName;
    } rows[] = {{QT_TR_NOOP("固件版本："), "label_side_software_version"},
                {QT_TR_NOOP("硬件版本："), "label_side_hardware_version"},
                {QT_TR_NOOP("底板版本："), "label_side_board_version"},
                {QT_TR_NOOP("配置扇区故障码："), "label_side_config_fault_code"},
                {QT_TR_NOOP("校准扇区故障码："), "label_side_calib_fault_code"},
                {QT_TR_NOOP("主从机："), "label_side_master_slave"},
                {QT_TR_NOOP("序列号："), "label_side_sn_0_sn1"}};
    // Each entry takes two rows in column 0, caption at 2i and value at 2i+1, so the seven entries
    // fill rows 0 to 13.
    int row = 0;
    for (const auto& entry : rows) {
        auto* caption = new QLabel(version);
        caption->setProperty(kTitle, entry.caption);
        grid->addWidget(caption, row++, 0);
        m_versionCaptions << caption;
        QLabel* value = makeLabel(version, entry.valueName, "N/A");
        grid->addWidget(value, row++, 0);
        m_versionLabels << value;
    }
    m_versionLabels.last()->setWordWrap(true);
    // After the scaler moves these containers' children, fitFormToSize re-activates their layouts
    // so the layouts decide final placement.
    m_laidOutPanels << m_pcanPanel << version << m_serialPanel;

    m_btnModeStart = new QPushButton(left);
    m_btnModeStart->setObjectName("btn_mode_start");
    m_btnModeStart->setGeometry(40, 630, 121, 41);
    QFont modeFont = m_btnModeStart->font();
    modeFont.setPointSize(14);
    m_btnModeStart->setFont(modeFont);
    makeLine(left, "line_2", QRect(4, 692, 190, 5), QFrame::HLine);
    // Found again by name in retranslateUi to prefix the program version.
    makeLabel(left, "label_upper_version", QString())->setGeometry(10, 701, 121, 16);
    makeLine(left, "line_3", QRect(160, 695, 5, 30), QFrame::VLine);
    m_labelConnectStatus = makeLabel(left, "label_connect_status", QString());
    m_labelConnectStatus->setGeometry(170, 701, 16, 16);
    makeLine(left, "line_left_bottom", QRect(6, 730, 191, 16), QFrame::HLine);
}

// Actions are grouped in m_actions by class name in the order they are added. For
// FirmwareUpgradeWidget, list index i is therefore sub-page i, which OnUpdateActionsCheckedStatus
// uses as check_which_one.
void MainWindow::fillMenu(QToolButton* button, const DisplayWidgetsManager::Table& table,
                          const QString& displayFlag) {
    auto* menu = new QMenu(button);
    auto addEntry = [this, &displayFlag](QMenu* into, const QString& title, const QString& className,
                                         int subPage) {
        auto* action = into->addAction(DisplayWidgetsManager::displayTitle(title));
        action->setProperty(kTitle, title);
        action->setData(className);
        action->setProperty(kDisplayFlag, displayFlag);
        action->setProperty(kSubPage, subPage);
        connect(action, &QAction::triggered, this, &MainWindow::OnClickedAction);
        m_actions[className] << action;
    };
    for (const DisplayWidgetsManager::Entry& entry : table) {
        // The upgrade page's three sub-pages each have an entry of their own.
        if (entry.className == "FirmwareUpgradeWidget") {
            QMenu* submenu = menu->addMenu(DisplayWidgetsManager::displayTitle(entry.title));
            // The submenu's own action gets the title too, so retranslateUi, which searches the
            // menu's children recursively, renames it along with its entries.
            submenu->menuAction()->setProperty(kTitle, entry.title);
            const char* const subPages[] = {QT_TRANSLATE_NOOP("DisplayWidgetsManager", "固件升级"),
                                            QT_TRANSLATE_NOOP("DisplayWidgetsManager", "固件工具"),
                                            QT_TRANSLATE_NOOP("DisplayWidgetsManager", "固件信息")};
            // Sub-pages 0, 1 and 2 follow the order of subPages.
            for (int i = 0; i < 3; ++i) {
                addEntry(submenu, QString::fromUtf8(subPages[i]), entry.className, i);
            }
            continue;
        }
        addEntry(menu, entry.title, entry.className, 0);
    }
    button->setMenu(menu);
}

// Menus are filled and the registry's signals connected before restorePages, so any checked-status
// or mode-button signal the restore emits reaches existing actions and the mode button.
void MainWindow::initialise() {
    fillMenu(m_toolButtonMuti, DisplayWidgetsManager::pageTable(), "widget");
    fillMenu(m_toolButtonTool, DisplayWidgetsManager::toolTable(), "singleTool");
    fillMenu(m_toolButtoHelp, DisplayWidgetsManager::helpTable(), "dialog");
    addLanguageMenu(m_toolButtoHelp->menu());

    DisplayWidgetsManager* registry = DisplayWidgetsManager::instance();
    connect(registry, &DisplayWidgetsManager::SignalUpdateCheckedStatus, this,
            &MainWindow::OnUpdateActionsCheckedStatus);
    connect(registry, &DisplayWidgetsManager::SignalShowOrHideModeBtn, m_btnModeStart, &QWidget::setVisible);
    registry->restorePages();
    show();
}

// Dialogs stay reachable during an upgrade or station test; pages and tools are refused with a
// prompt. Only a page that showPage reports as shown is written to DisplayRecord. For example, the
// firmware submenu's third entry shows FirmwareUpgradeWidget at sub-page 2.
void MainWindow::OnClickedAction(bool) {
    auto* action = qobject_cast<QAction*>(sender());
    if (!action) {
        return;
    }
    const QString displayFlag = action->property(kDisplayFlag).toString();
    const QString className = action->data().toString();
    if (SendDataHandleManager::instance()->upgradeRunning() && displayFlag != "dialog") {
        UserPrompts::information(this, tr("提示"), tr("固件正在升级,请取消升级之后切换页面"));
        return;
    }
    DisplayWidgetsManager* registry = DisplayWidgetsManager::instance();
    if (registry->stationTesting() && displayFlag != "dialog") {
        UserPrompts::information(this, tr("提示"), tr("产线工位正在测试,请停止测试之后切换页面"));
        return;
    }
    if (displayFlag == "dialog") {
        registry->showDialog(className, this);
    } else if (displayFlag == "singleTool") {
        registry->showTool(className, this);
    } else if (registry->showPage(className, action->property(kSubPage).toInt())) {
        DisplayRecord::instance().writeDisplay(className);
    }
}

// Wired by name to the page menu only. The mode button is visible exactly when the chosen class
// has a mode start; while a switch is refused, its visibility is left alone.
void MainWindow::on_toolButtonMuti_triggered(QAction* arg1) {
    if (SendDataHandleManager::instance()->upgradeRunning() ||
        DisplayWidgetsManager::instance()->stationTesting()) {
        return;
    }
    m_btnModeStart->setVisible(DisplayWidgetsManager::modeStartOf(arg1->data().toString()).has_value());
}

// Unchecking hides the marks of that class only. Checking a page first clears marks across every
// class, then marks entry check_which_one. For example, FirmwareUpgradeWidget with 2 marks its
// third sub-page entry; an index outside the list leaves no mark at all.
void MainWindow::OnUpdateActionsCheckedStatus(QString className, bool checked, int check_which_one) {
    const QList<QAction*> actions = m_actions.value(className);
    if (actions.isEmpty()) {
        return;
    }
    if (!checked) {
        for (QAction* action : actions) {
            action->setIconVisibleInMenu(false);
        }
        return;
    }
    // Tools and dialogs carry no check mark.
    if (actions.first()->property(kDisplayFlag).toString() != "widget") {
        return;
    }
    for (const QList<QAction*>& list : qAsConst(m_actions)) {
        for (QAction* action : list) {
            action->setIconVisibleInMenu(false);
        }
    }
    if (check_which_one < 0 || check_which_one >= actions.size()) {
        return;
    }
    QAction* current = actions.at(check_which_one);
    current->setIcon(QIcon(kCheckIcon));
    current->setIconVisibleInMenu(true);
}

// The mode and message id come from the current page's ModeStart. A page without one is logged and
// sends nothing.
void MainWindow::on_btn_mode_start_clicked() {
    const QString page = DisplayWidgetsManager::instance()->currentPage();
    LOG_DEBUG() << "当前页面" << DisplayWidgetsManager::titleOf(page) << "模式启动";
    const std::optional<DisplayWidgetsManager::ModeStart> mode = DisplayWidgetsManager::modeStartOf(page);
    if (!mode) {
        LOG_INFO() << "模式启动错误";
        return;
    }
    // Long command 3: the mode, then the fixed parameters the module checks.
    const QVariantList command{int(Command::SetMode), mode->mode, 0, 4660, 43981, 100, 200};
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(mode->messageId, command, mode->var2);
}

// The group makes the two entries exclusive, and each entry's data holds the language code stored
// in the settings. These entries carry no kTitle, so retranslateUi leaves their names as they are.
void MainWindow::addLanguageMenu(QMenu* menu) {
    // Named in both languages, so whoever cannot read the one shown still finds it.
    QMenu* languages = menu->addMenu(QStringLiteral("语言 / Language"));
    auto* group = new QActionGroup(languages);
    const QString current = SettingManager::instance().language();
    for (const auto& [code, name] : {std::pair{"zh_CN", "中文"}, std::pair{"en", "English"}}) {
        QAction* action = languages->addAction(QString::fromUtf8(name));
        action->setCheckable(true);
        action->setChecked(current == QLatin1String(code));
        action->setData(QString::fromLatin1(code));
        group->addAction(action);
    }
    connect(group, &QActionGroup::triggered, this, [this](QAction* action) {
        const QString language = action->data().toString();
        // Choosing the language already set does nothing: no settings write and no prompt.
        if (language == SettingManager::instance().language()) {
            return;
        }
        SettingManager::instance().setLanguage(language);
        applyLanguage(language);
        UserPrompts::information(this, tr("提示"), tr("菜单已切换语言，其余界面在重新启动上位机后切换。"));
    });
}

// A LanguageChange event is what renames the window's texts after the language is switched.
void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
    }
    QMainWindow::changeEvent(event);
}

// Actions without a kTitle are skipped. refreshCounters runs at the end so the RX/TX prefixes
// change now rather than at the next tick.
void MainWindow::retranslateUi() {
    m_toolButtonMuti->setText(tr("串口功能工具集"));
    m_toolButtonTool->setText(tr("非串口功能工具"));
    m_toolButtoHelp->setText(tr("帮助"));
    m_btnModeStart->setText(tr("模式启动"));
    findChild<QLabel*>("label_upper_version")->setText(tr("上位机版本：") + QString::fromLatin1(kAppVersion));
    for (QLabel* caption : qAsConst(m_versionCaptions)) {
        caption->setText(tr(caption->property(kTitle).toByteArray().constData()));
    }
    for (QToolButton* button : {m_toolButtonMuti, m_toolButtonTool, m_toolButtoHelp}) {
        if (!button->menu()) {
            continue;
        }
        for (QAction* action : button->menu()->findChildren<QAction*>()) {
            const QString title = action->property(kTitle).toString();
            if (!title.isEmpty()) {
                action->setText(DisplayWidgetsManager::displayTitle(title));
            }
        }
    }
    refreshCounters();
}

// Only the first Version message after a connection fills the panel; later ones are ignored until
// LinkClosed clears m_versionReceived. The values follow the panel's row order, seven entries for
// the seven labels. The serial number is also given to the served link and rebroadcast to the
// pages as a SerialNumber message.
void MainWindow::slot_version_message(int id, QVariant var1, QVariant) {
    if (id == PageMessage::Version) {
        if (m_versionReceived) {
            return;
        }
        m_versionReceived = true;
        LOG_DEBUG() << "连接....";
        const VersionTexts texts = versionTexts(var1.value<VersionPayload>());
        const QStringList values{texts.firmware,   texts.hardware,    texts.board,       texts.configFault,
                                 texts.calibFault, texts.masterSlave, texts.serialNumber};
        for (int i = 0; i < m_versionLabels.size(); ++i) {
            m_versionLabels[i]->setText(values[i]);
        }
        SerialPortManager::instance()->servedLink()->setSerialNumber(texts.serialNumber);
        Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(PageMessage::SerialNumber,
                                                                          texts.serialNumber, QVariant());
    } else if (id == PageMessage::LinkClosed) {
        LOG_DEBUG() << "断开....";
        resetVersionPanel();
        m_versionReceived = false;
    }
}

void MainWindow::resetVersionPanel() {
    for (QLabel* label : qAsConst(m_versionLabels)) {
        label->setText("N/A");
    }
}

// States other than the three listed return without changing the icon.
void MainWindow::slot_update_connect_label(SerialState state) {
    switch (int(state)) {
    case SerialOpened:
        m_connectIconPath = kIconOpen;
        break;
    case SerialOpenFailed:
        m_connectIconPath = kIconError;
        break;
    case SerialClosed:
        m_connectIconPath = kIconClosed;
        break;
    default:
        return;
    }
    showConnectIcon();
}

void MainWindow::showConnectIcon() {
    m_labelConnectStatus->setPixmap(
        CommonFunctions::scaledPicture(m_connectIconPath, m_labelConnectStatus->size()));
}

// Returns the first local file ending in .dat or .asc, in any letter case. For example, dropping
// a.txt and B.ASC yields B.ASC. A URL that is not a local file gives an empty path and never
// matches.
QString MainWindow::droppedRecording(const QMimeData* data) {
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        if (path.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive) ||
            path.endsWith(QLatin1String(".asc"), Qt::CaseInsensitive))
            return path;
    }
    return QString();
}

// Without a recording among the files, the drag is not accepted and the drop is never offered.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedRecording(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = droppedRecording(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    replayFile(path);
}

// showTool opens the replay window, which is then found among the window's children by object
// name. The result is false if it is not found or if openFile fails.
bool MainWindow::replayFile(const QString& path) {
    DisplayWidgetsManager::instance()->showTool(QStringLiteral("ReplayWidget"), this);
    auto* replay = findChild<ReplayWidget*>(QStringLiteral("ReplayWidget"));
    if (!replay)
        return false;
    replay->raise();
    return replay->openFile(path);
}

// Byte counts are read from the served link's atomics. The connect buttons are re-enabled or
// disabled only when the replay state changes, not on every tick.
void MainWindow::refreshCounters() {
    const std::shared_ptr<LinkContext> link = SerialPortManager::instance()->servedLink();
    m_labelRx->setText(tr("RX：") + QString::number(link->recvBytes.load()));
    m_labelTx->setText(tr("TX：") + QString::number(link->sentBytes.load()));
    const bool replay = RecvDataHandleManager::instance()->replayRunning();
    if (replay != m_replayShown) {
        // While a recording plays through the pages no module may be connected or commanded.
        m_replayShown = replay;
        for (QPushButton* button : {m_serialPanel->connectButton(), m_pcanPanel->connectButton()}) {
            button->setEnabled(!replay);
            button->setToolTip(replay ? tr("正在回放记录，关闭回放窗口后才能连接设备") : QString());
        }
    }
    // The figures are the open link's: a closed link (or a replay) leaves none behind.
    const bool linkOpen = m_serialPanel->connectButton()->property("isConnected").toBool() ||
                          m_pcanPanel->connectButton()->property("isConnected").toBool();
    const LinkIntegrityFigures figures = link->integrity.figures();
    if (replay)
        m_labelLinkIntegrity->setText(tr("正在回放记录：设备命令不可用"));
    else
        m_labelLinkIntegrity->setText(
            linkOpen && figures.records + figures.crcErrors > 0 ? figures.statusText() : QString());
}

// Shown just below the label's bottom-left corner.
void MainWindow::showCounterTip(QLabel* label) {
    QToolTip::showText(label->mapToGlobal(QPoint(0, label->height())), tr("双击清零"), label);
}

// A left double-click zeroes that label's counter on the served link. The event is always passed
// on to the base class, so the labels still receive it.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_labelRx && watched != m_labelTx) {
        return QMainWindow::eventFilter(watched, event);
    }
    const bool rx = watched == m_labelRx;
    QTimer* tipTimer = rx ? m_rxTipTimer : m_txTipTimer;
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const std::shared_ptr<LinkContext> link = SerialPortManager::instance()->servedLink();
            (rx ? link->recvBytes : link->sentBytes) = 0;
        }
        break;
    case QEvent::Enter:
        tipTimer->start();
        break;
    case QEvent::Leave:
        QToolTip::hideText();
        tipTimer->stop();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// For example, an upgrade running while the main recording is saved asks two questions, and a No
// to either keeps the window. With nothing running, a single generic question is asked. On
// approval, cancelUpgrade is called in every case, and the station is stopped only if it was
// testing.
bool MainWindow::confirmClose() {
    // Each running activity asks its own question and stands for the confirmation; nothing is
    // stopped until every answer is Yes, so a No leaves the window as it was.
    DisplayWidgetsManager* registry = DisplayWidgetsManager::instance();
    const bool stationTesting = registry->stationTesting();
    const bool upgrading = SendDataHandleManager::instance()->upgradeRunning();
    const std::shared_ptr<LinkContext> link = SerialPortManager::instance()->servedLink();
    const struct {
        bool running;
        const char* text;
    } activities[] = {{upgrading, QT_TR_NOOP("固件正在升级当中，是否退出")},
                      {stationTesting, QT_TR_NOOP("产线工位正在测试当中，是否退出")},
                      {link->recording(RecordingFiles::Main), QT_TR_NOOP("AHRS正在保存数据，是否退出")},
                      {link->recording(RecordingFiles::Imu33), QT_TR_NOOP("9/33IMU正在保存数据，是否退出")}};
    bool asked = false;
    for (const auto& activity : activities) {
        if (!activity.running)
            continue;
        asked = true;
        if (!UserPrompts::question(this, tr("警告"), tr(activity.text)))
            return false;
    }
    if (!asked && !UserPrompts::question(this, tr("确认对话框"), tr("请确认是否关闭上位机")))
        return false;
    SendDataHandleManager::instance()->cancelUpgrade();
    if (stationTesting)
        registry->stopStation();
    return true;
}

// The geometry is saved before the links close, so restoreRememberedGeometry can use it at the
// next start.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (!confirmClose()) {
        event->ignore();
        return;
    }
    LOG_DEBUG() << "确定退出";
    SettingManager::instance().setMainWindowGeometry(saveGeometry());
    AppLifetime::instance().beginClosing();
    // The connection panels close their links and end their worker threads.
    Q_EMIT RecvDataHandleManager::instance()->SignalCloseApp();
    CommonFunctions::delayMs(50);
    event->accept();
    LOG_DEBUG() << "app exit sucess";
}

// The zero-delay timer runs after this first paint has finished, so the window is on screen before
// devices are listed. Every paint fills the whole window white.
void MainWindow::paintEvent(QPaintEvent*) {
    if (!m_painted) {
        m_painted = true;
        // Reading the ports and adapters takes longer than building the whole window: they are
        // listed once the window is on screen.
        QTimer::singleShot(0, this, [this] {
            m_serialPanel->listDevices();
            m_pcanPanel->listDevices();
        });
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(rect());
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    fitFormToSize();
}

// The status label may have changed size, so the icon is rescaled after the layouts settle.
void MainWindow::fitFormToSize() {
    m_scaler->rescale();
    // The scaler moved the panels' children too; their own layouts have the last word.
    for (QWidget* panel : qAsConst(m_laidOutPanels)) {
        panel->layout()->invalidate();
        panel->layout()->activate();
    }
    showConnectIcon();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // One more pass once the first layout is done, so the scaler sees the real size. Made
    // directly: growing the window by a pixel and back replotted every plot of the page twice
    // before the first paint. Only the first show needs it: a restore from the task bar keeps its
    // laid-out size, and a window manager may still report the minimised geometry while it
    // restores.
    if (m_firstLayoutDone)
        return;
    m_firstLayoutDone = true;
    fitFormToSize();
}

// With nothing saved, false is returned without calling restoreGeometry.
bool MainWindow::restoreRememberedGeometry() {
    const QByteArray geometry = SettingManager::instance().mainWindowGeometry();
    return !geometry.isEmpty() && restoreGeometry(geometry);
}
