// The main window and its page registry, offscreen: first start and page restore, menu
// choices and check marks, tool and dialog windows, the upgrade lock, the close questions,
// the version panel, mode start, the byte counters and the connection icon.

#include "app/aboutdialog.h"
#include "app/displaywidgetsmanager.h"
#include "app/mainwindow.h"
#include "app/openserialwidget.h"
#include "core/applifetime.h"
#include "core/displayrecord.h"
#include "core/metatypes.h"
#include "core/protocolids.h"
#include "core/settingmanager.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "pages/ahrs/ahrsdatawidget.h"
#include "pages/instruments/instrumentwidget.h"
#include "pages/paramtable/allparameterwidget.h"
#include "pages/station/stationwidget.h"
#include "support/followedupgrade.h"
#include "support/pagemessagelog.h"
#include "support/promptrecorder.h"
#include "support/simulatorprocess.h"
#include "support/servedlink.h"
#include "support/testenvironment.h"
#include "widgets/activatablepage.h"
#include "widgets/commonwidgets.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <cstring>
#include <memory>
#include <optional>

namespace {

// The bound for every polled wait in these tests: menu popups, label refreshes and deferred
// deletions.
constexpr int kTimeoutMs = 5000;

// Answers the questions in turn (true = Yes); further questions get No.
class Answerer : public PromptRecorder {
public:
    // Every box goes through the recorder first, so messages lists questions as well as notices. A
    // box without a Yes button gets the recorder's own result. Each box that offers Yes takes the
    // next queued answer, and once the queue is empty it gets No. For example, answers {true,
    // false} give Yes, then No, then No for every later question.
    QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) override {
        const QMessageBox::StandardButton shown =
            PromptRecorder::showMessage(parent, icon, title, text, buttons, defaultButton);
        if (!buttons.testFlag(QMessageBox::Yes)) {
            return shown;
        }
        return !answers.isEmpty() && answers.takeFirst() ? QMessageBox::Yes : QMessageBox::No;
    }
    // Queued answers, taken front first, and only by boxes that offer Yes.
    QList<bool> answers;
};

// Hardware version 3 and sector faults 7 and 9 are fixed, so every version panel row expects those
// three texts. serial must hold at least 12 bytes and code at least 4, since both are copied raw.
VersionPayload versionRecord(quint32 firmware, quint16 board, const char* code, quint8 master,
                             const QByteArray& serial) {
    VersionPayload version;
    version.firmwareVersion = firmware;
    version.hardwareVersion = 3;
    version.baseBoardVersion = board;
    std::memcpy(version.serialNumber, serial.constData(), 12);
    std::memcpy(&version.boardCode, code, 4);
    version.master = master;
    version.configSectorFault = 7;
    version.calibSectorFault = 9;
    return version;
}

// Emits the signal the receive hub sends to the pages, so they react as they would to a message
// from the device; the second variant stays empty.
void sendToPages(int id, const QVariant& var1 = QVariant()) {
    Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(id, var1, QVariant());
}

// Version panel labels, in the order in which the rows of versionPanel_data list their expected
// texts.
const char* const kVersionLabels[] = {"label_side_software_version", "label_side_hardware_version",
                                      "label_side_board_version",    "label_side_config_fault_code",
                                      "label_side_calib_fault_code", "label_side_master_slave",
                                      "label_side_sn_0_sn1"};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();

    void imagesAreInResources_data();
    void imagesAreInResources();
    void firstStartShowsTheAhrsPage();
    void choosingPagesKeepsOneInstanceEach();
    void firmwareSubmenuOpensEachSubPage();
    void pageSwitchesAddNoObjects();
    void restoresPagesFromDisplayRecord_data();
    void restoresPagesFromDisplayRecord();
    void unknownRecordLeavesTheMenuWorking();
    void toolsAndDialogsOpenOnce_data();
    void toolsAndDialogsOpenOnce();
    void pageSwitchRefusedWhileUpgrading_data();
    void pageSwitchRefusedWhileUpgrading();
    void backupOfferedOnTheParameterTablePage();
    void versionPanel_data();
    void versionPanel();
    void modeStart_data();
    void modeStart();
    void byteCounters();
    void connectionIcon();
    void closeQuestions_data();
    void closeQuestions();
    void windowGeometryIsRemembered();

private:
    void openWindow();
    QString displayFile() const { return m_env.configDir() + "/display.json"; }
    void writeDisplayFile(const QByteArray& content) const;
    QStackedWidget* stack() const { return m_window->findChild<QStackedWidget*>("stackedWidget"); }
    QToolButton* menuButton(const char* name) const { return m_window->findChild<QToolButton*>(name); }
    QPushButton* modeButton() const { return m_window->findChild<QPushButton*>("btn_mode_start"); }
    QAction* action(const QString& text) const;
    QStringList checkedEntries() const;
    static QString currentPage() { return DisplayWidgetsManager::instance()->currentPage(); }
    // The pages in the stack that take themselves for the one shown.
    QStringList activePages() const;
    void choose(const char* buttonName, const QString& text);
    // A station page testing one module under a long self-test, started as the operator starts
    // it: it tests until it is stopped.
    StationWidget* startStation();
    // Whether the station's unit was asked to stop.
    bool stationStopAsked() const;

    TestEnvironment m_env;
    // Made before the window in openWindow and reset after it in cleanup, so any box the window
    // raises while closing still gets an answer.
    std::unique_ptr<Answerer> m_prompts;
    std::unique_ptr<MainWindow> m_window;
    QTemporaryDir m_dir;
    std::unique_ptr<SimulatorProcess> m_module;
    std::unique_ptr<StationWidget> m_station;
};

// Collects the object names of stacked pages that implement ActivatablePage and report isActive;
// pages without that interface never appear, even when shown.
QStringList TestMainWindow::activePages() const {
    QStringList active;
    for (int i = 0; i < stack()->count(); ++i) {
        const auto* page = dynamic_cast<ActivatablePage*>(stack()->widget(i));
        if (page && page->isActive())
            active << stack()->widget(i)->objectName();
    }
    return active;
}

// Tears down in reverse order of creation: the station and its simulator, then the window, then
// the prompts. It then removes the saved page list and resets process-wide state and the served
// link, so the next test starts like a first launch.
void TestMainWindow::cleanup() {
    m_station.reset();
    m_module.reset();
    m_window.reset();
    m_prompts.reset();
    QFile::remove(displayFile());
    TestEnvironment::resetProcessState();
    resetServedLink();
}

StationWidget* TestMainWindow::startStation() {
    // A serial simulator process; if it fails to start, the helper returns nullptr, which each
    // caller turns into a failed QVERIFY.
    m_module = std::make_unique<SimulatorProcess>(QStringList{"--serial", "--static"});
    if (!m_module->start())
        return nullptr;
    const QString recipe = m_dir.filePath("recipe.json");
    QFile file(recipe);
    // A 600-second self-test outlasts any test here, so the tile keeps testing until it is asked
    // to stop.
    const QByteArray json = R"({"station": "line 1", "selfTest": {"seconds": 600}})";
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
        return nullptr;
    file.close();
    // A fresh station, whatever the last one left in the settings.
    SettingManager::instance().setStationRecipe({});
    SettingManager::instance().setStationLinks({});
    // The page comes from the registry, as the page menu makes it.
    m_station.reset(
        qobject_cast<StationWidget*>(DisplayWidgetsManager::instance()->createWidget("StationWidget")));
    if (!m_station)
        return nullptr;
    StationForm& form = m_station->form();
    // Each step returns false on failure and the chain stops at the first one; the tile reaches
    // the simulator by its serial path.
    if (!form.loadRecipe(recipe) || !form.addTile("serial:" + m_module->serialPath()) || !form.start({}))
        return nullptr;
    return m_station.get();
}

bool TestMainWindow::stationStopAsked() const {
    // Only the first tile is checked; Stopping counts as well as Stopped, because the stop need
    // not have finished when this is asked.
    const StationTile::State state = m_station->form().tiles().value(0).state;
    return state == StationTile::State::Stopping || state == StationTile::State::Stopped;
}

void TestMainWindow::openWindow() {
    m_prompts = std::make_unique<Answerer>();
    m_window = std::make_unique<MainWindow>();
    m_window->initialise();
    // Waits until the offscreen window is exposed, so size and visibility checks see it as shown.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestMainWindow::writeDisplayFile(const QByteArray& content) const {
    QFile file(displayFile());
    // The QFile closes when it goes out of scope, before the window that is opened next reads the
    // file.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QAction* TestMainWindow::action(const QString& text) const {
    // Returns the first action with exactly this text among all the window's actions, submenus
    // included; when texts repeat, the order of findChildren decides which one is returned.
    for (QAction* entry : m_window->findChildren<QAction*>()) {
        if (entry->text() == text) {
            return entry;
        }
    }
    return nullptr;
}

QStringList TestMainWindow::checkedEntries() const {
    QStringList checked;
    // Here an entry counts as checked when it shows a non-null icon in its menu, which is how
    // these menus mark the current entry.
    for (const char* name : {"toolButtonMuti", "toolButtonTool", "toolButtoHelp"}) {
        for (QAction* entry : menuButton(name)->menu()->actions()) {
            if (entry->isIconVisibleInMenu() && !entry->icon().isNull()) {
                checked << entry->text();
            }
        }
    }
    return checked;
}

// As a user does: open the button's menu and click the entry.
void TestMainWindow::choose(const char* buttonName, const QString& text) {
    QToolButton* button = menuButton(buttonName);
    QAction* entry = action(text);
    QVERIFY2(entry, qPrintable(text));
    bool clicked = false;
    // A popup menu can run its own event loop inside the button click, and a timer still fires in
    // that loop. So a 10 ms timer finds the active popup and clicks the entry's centre, once only.
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || clicked) {
            return;
        }
        clicked = true;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    });
    poll.start(10);
    QTest::mouseClick(button, Qt::LeftButton);
    // Passes only once the entry has been clicked and no popup is left open.
    QTRY_VERIFY_WITH_TIMEOUT(clicked && !QApplication::activePopupWidget(), kTimeoutMs);
}

void TestMainWindow::imagesAreInResources_data() {
    QTest::addColumn<QString>("path");
    // Each row is one picture under the same resource prefix, named by its path for the failure
    // message.
    for (const char* name : {"serial.png", "serial_ok.png", "serial_error.png", "check.png", "Expand.png",
                             "un-collapse-o.png", "module.png", "button/dataRecord.png",
                             "button/dataRecording.png", "button/history_last.png", "button/history_next.png",
                             "button/menu_pages.png", "button/menu_tools.png", "button/menu_help.png"}) {
        QTest::newRow(name) << QString(":/images/resources/images/") + name;
    }
}

void TestMainWindow::imagesAreInResources() {
    QFETCH(QString, path);
    // Registers the resource bundle in this test binary before any path under ':/' is read.
    Q_INIT_RESOURCE(resources);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QVERIFY(image.width() >= 16 && image.height() >= 16);
    // A picture, not an empty canvas.
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            opaque += qAlpha(image.pixel(x, y)) > 128;
        }
    }
    QVERIFY(opaque > image.width() * image.height() / 20);
}

void TestMainWindow::firstStartShowsTheAhrsPage() {
    openWindow();
    // With no saved page list, the window builds only the AHRS page, and no display file exists
    // until a page is chosen.
    QCOMPARE(stack()->count(), 1);
    QVERIFY(qobject_cast<AHRSDataWidget*>(stack()->currentWidget()));
    QCOMPARE(stack()->currentWidget()->objectName(), QString("AHRSDataWidget"));
    QCOMPARE(stack()->currentWidget()->windowTitle(), QString("AHRS数据"));
    QVERIFY(modeButton()->isVisible());
    QCOMPARE(checkedEntries(), QStringList{"AHRS数据"});
    QCOMPARE(currentPage(), QString("AHRSDataWidget"));
    QVERIFY(!QFile::exists(displayFile()));

    // Menus: every page (the firmware upgrade page as a submenu of its three sub-pages), the
    // tool, the two help entries and the language submenu.
    QStringList pages;
    for (QAction* entry : menuButton("toolButtonMuti")->menu()->actions()) {
        pages << entry->text();
        if (entry->menu()) {
            continue;
        }
        // Every flat entry opens a page; only the firmware entry has a submenu, and it is skipped
        // here.
        QCOMPARE(entry->property("displayFlag").toString(), QString("widget"));
    }
    QCOMPARE(pages, (QStringList{"AHRS数据", "参数设置", "固件升级", "参数表", "33IMU数据", "仪表盘",
                                 "串口助手", "行人导航", "产线工位", "标定"}));
    QCOMPARE(menuButton("toolButtonTool")->menu()->actions().first()->property("displayFlag").toString(),
             QString("singleTool"));
    QCOMPARE(menuButton("toolButtoHelp")->menu()->actions().size(), 3);

    // The window grew by one pixel once shown, which rescaled it, and went back to its size, so
    // a remembered size does not creep from start to start.
    QCOMPARE(m_window->size(), QSize(MainWindow::kDesignedWidth, MainWindow::kDesignedHeight));
    QCOMPARE(m_window->windowTitle(), QString("DAZIrarav"));
    QCOMPARE(m_window->findChild<QLabel*>("label_upper_version")->text(), QString("上位机版本：1.1.0"));
    // Both connection panels and the counters are shown: every serial feature is reachable.
    QVERIFY(m_window->findChild<QWidget*>("widgetLeft_Top_Serial_customLayout")->isVisible());
    QVERIFY(m_window->findChild<QWidget*>("widget_pcan")->isVisible());
    QVERIFY(m_window->findChild<QLabel*>("label_rx")->isVisible());
    QVERIFY(m_window->findChild<QLabel*>("label_tx")->isVisible());
}

void TestMainWindow::firmwareSubmenuOpensEachSubPage() {
    openWindow();
    QMenu* submenu = nullptr;
    for (QAction* entry : menuButton("toolButtonMuti")->menu()->actions()) {
        if (entry->text() == "固件升级") {
            submenu = entry->menu();
        }
    }
    QVERIFY(submenu);
    const QList<QAction*> entries = submenu->actions();
    QCOMPARE(entries.size(), 3);
    const QStringList titles{"固件升级", "固件工具", "固件信息"};
    // Goes from the last sub-page down, so a page that ignored the requested index and stayed on
    // its first would fail on the first step.
    for (int i = 2; i >= 0; --i) {
        QCOMPARE(entries[i]->text(), titles[i]);
        entries[i]->trigger();
        QWidget* page = stack()->currentWidget();
        QCOMPARE(page->objectName(), QString("FirmwareUpgradeWidget"));
        QCOMPARE(page->findChild<QStackedWidget*>("stackedWidget_firmware")->currentIndex(), i);
    }
}

// A long session switches pages thousands of times: once every page exists, showing them again
// creates nothing (no widgets, timers, layouts or actions piling up under the window).
void TestMainWindow::pageSwitchesAddNoObjects() {
    openWindow();
    QList<QAction*> entries;
    for (QAction* entry : menuButton("toolButtonMuti")->menu()->actions())
        entries += entry->menu() ? entry->menu()->actions() : QList<QAction*>{entry};
    // The submenu is flattened into its three sub-page entries: 9 flat entries plus 3 make 12,
    // which fill 10 stack pages because the three sub-pages share one.
    QCOMPARE(entries.size(), 12);
    const auto showEveryPage = [&] {
        for (QAction* entry : qAsConst(entries)) {
            entry->trigger();
            // Lets deferred work and deletions run after each switch, so any object it leaves
            // behind is counted.
            QCoreApplication::processEvents();
        }
    };
    showEveryPage();
    QCOMPARE(stack()->count(), 10);
    // Counted only after every page exists, so first creation is not taken for growth; the 20
    // further rounds must then add nothing.
    const int objects = m_window->findChildren<QObject*>().size();
    const int topLevel = QApplication::topLevelWidgets().size();
    for (int round = 0; round < 20; ++round)
        showEveryPage();
    QCOMPARE(stack()->count(), 10);
    QCOMPARE(m_window->findChildren<QObject*>().size(), objects);
    QCOMPARE(QApplication::topLevelWidgets().size(), topLevel);
    QVERIFY(m_prompts->messages.isEmpty());
}

void TestMainWindow::choosingPagesKeepsOneInstanceEach() {
    openWindow();
    QWidget* ahrsPage = stack()->currentWidget();
    // Each step gives the entry to choose, the page expected in front, whether the mode button
    // shows, and the stack size. A page already made is reused, so the count grows only on first
    // visits: it is 2 after the instruments page and still 3 when AHRS and instruments come back.
    const struct {
        const char* entry;
        const char* className;
        bool modeButton;
        int pages;
    } steps[] = {{"仪表盘", "InstrumentWidget", true, 2},
                 {"参数设置", "ImuParameterConfigWidget", false, 3},
                 {"AHRS数据", "AHRSDataWidget", true, 3},
                 {"仪表盘", "InstrumentWidget", true, 3},
                 {"行人导航", "PeopleNavMainWidget", true, 4},
                 {"参数表", "AllParameterWidget", false, 5},
                 {"串口助手", "SerialPortAssistantWidget", false, 6},
                 {"参数设置", "ImuParameterConfigWidget", false, 6},
                 {"AHRS数据", "AHRSDataWidget", true, 6}};
    for (const auto& step : steps) {
        choose("toolButtonMuti", step.entry);
        const QString context = QString("after choosing ") + step.entry;
        QVERIFY2(stack()->currentWidget()->objectName() == step.className, qPrintable(context));
        QVERIFY2(stack()->count() == step.pages, qPrintable(context));
        QVERIFY2(modeButton()->isVisible() == step.modeButton, qPrintable(context));
        QCOMPARE(checkedEntries(), QStringList{step.entry});
        QCOMPARE(currentPage(), QString(step.className));
        // The registry tells the page in front, and only it, that it is shown; the worker hears
        // of the parameter page through the send hub.
        const bool activatable = dynamic_cast<ActivatablePage*>(stack()->currentWidget());
        QCOMPARE(activePages(), activatable ? QStringList{step.className} : QStringList());
        QCOMPARE(SendDataHandleManager::instance()->paramPageShown(),
                 QString(step.className) == "ImuParameterConfigWidget");
        // The display record holds only the page in front, rewritten at every switch.
        QCOMPARE(DisplayRecord::instance().readDisplayList(), QStringList{step.className});
    }
    QCOMPARE(m_window->findChildren<InstrumentWidget*>().size(), 1);
    QCOMPARE(m_window->findChildren<AHRSDataWidget*>().size(), 1);
    // The registry hands back the very widget made at start, not a new one.
    QCOMPARE(DisplayWidgetsManager::instance()->page("AHRSDataWidget"), ahrsPage);
}

void TestMainWindow::restoresPagesFromDisplayRecord_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<bool>("modeButtonShown");
    QTest::addColumn<QStringList>("fileAfter"); // empty: the file is left as it was

    // Both stored pages are rebuilt in their stored order with the last in front, and the file is
    // then rewritten to name only that one.
    QTest::newRow("two pages, the last in front")
        << QByteArray(R"({"display": ["PeopleNavMainWidget", "ImuParameterConfigWidget"]})")
        << QStringList{"PeopleNavMainWidget", "ImuParameterConfigWidget"} << false
        << QStringList{"ImuParameterConfigWidget"};
    QTest::newRow("one page") << QByteArray(R"({"display": ["InstrumentWidget"]})")
                              << QStringList{"InstrumentWidget"} << true << QStringList();
    // Unreadable or malformed records fall back to the first-start AHRS page and leave the file's
    // bytes untouched.
    QTest::newRow("damaged file") << QByteArray(R"({"display": ["InstrumentWid)")
                                  << QStringList{"AHRSDataWidget"} << true << QStringList();
    QTest::newRow("no display array") << QByteArray(R"({"display": "InstrumentWidget"})")
                                      << QStringList{"AHRSDataWidget"} << true << QStringList();
    // Unknown class names are dropped while the rest are still restored; the file stays as
    // written.
    QTest::newRow("unknown class is skipped")
        << QByteArray(R"({"display": ["NoSuchWidget", "Imu33DataWidget"]})") << QStringList{"Imu33DataWidget"}
        << true << QStringList();
}

void TestMainWindow::restoresPagesFromDisplayRecord() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, pages);
    QFETCH(bool, modeButtonShown);
    QFETCH(QStringList, fileAfter);
    writeDisplayFile(file);
    openWindow();

    QStringList stacked;
    for (int i = 0; i < stack()->count(); ++i) {
        stacked << stack()->widget(i)->objectName();
    }
    QCOMPARE(stacked, pages);
    QCOMPARE(stack()->currentWidget()->objectName(), pages.last());
    QCOMPARE(modeButton()->isVisible(), modeButtonShown);
    // Only the title of the page in front is marked, however many pages were restored.
    QCOMPARE(checkedEntries(), QStringList{DisplayWidgetsManager::titleOf(pages.last())});
    QFile after(displayFile());
    QVERIFY(after.open(QIODevice::ReadOnly));
    if (fileAfter.isEmpty()) {
        // Compared byte for byte, so a fallback must not rewrite the file.
        QCOMPARE(after.readAll(), file);
    } else {
        QCOMPARE(DisplayRecord::instance().readDisplayList(), fileAfter);
    }
}

void TestMainWindow::unknownRecordLeavesTheMenuWorking() {
    writeDisplayFile(R"({"display": ["NoSuchWidget"]})");
    openWindow();
    // A record that names only unknown classes leaves an empty stack and no marked entry, yet the
    // first menu choice still builds a page and records it.
    QCOMPARE(stack()->count(), 0);
    QVERIFY(checkedEntries().isEmpty());

    choose("toolButtonMuti", "仪表盘");
    QCOMPARE(stack()->count(), 1);
    QCOMPARE(stack()->currentWidget()->objectName(), QString("InstrumentWidget"));
    QCOMPARE(checkedEntries(), QStringList{"仪表盘"});
    QCOMPARE(DisplayRecord::instance().readDisplayList(), QStringList{"InstrumentWidget"});
}

void TestMainWindow::toolsAndDialogsOpenOnce_data() {
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("closing"); // "button" (the window's) or "Esc"
    // Each dialog is run with both ways of closing, six rows in all.
    for (const QString closing : {"button", "Esc"}) {
        QTest::addRow("about, %s", qPrintable(closing)) << QByteArray("toolButtoHelp") << "关于"
                                                        << "AboutDialog" << closing;
        QTest::addRow("software update, %s", qPrintable(closing)) << QByteArray("toolButtoHelp") << "软件升级"
                                                                  << "UpgradeDialog" << closing;
        QTest::addRow("data decoding, %s", qPrintable(closing)) << QByteArray("toolButtonTool") << "数据解码"
                                                                << "DataDecodeDialog" << closing;
    }
}

// Every way of closing leaves the entry working; a closed dialog goes with what it owns.
void TestMainWindow::toolsAndDialogsOpenOnce() {
    QFETCH(QByteArray, button);
    QFETCH(QString, entry);
    QFETCH(QString, className);
    QFETCH(QString, closing);
    openWindow();

    // Choosing twice must not create a second window; at most one of each class may exist.
    choose(button, entry);
    choose(button, entry);
    QList<QWidget*> opened = m_window->findChildren<QWidget*>(className);
    QCOMPARE(opened.size(), 1);
    QWidget* first = opened.first();
    QVERIFY(first->isVisible());
    QVERIFY(first->isWindow());
    // The window's title equals the menu text, and its parent is the main window, which owns it.
    QCOMPARE(first->windowTitle(), entry);
    QCOMPARE(first->parentWidget(), m_window.get());
    // Opening a tool or dialog leaves the page marks, the registry's current page and the stack as
    // they were.
    QCOMPARE(checkedEntries(), QStringList{"AHRS数据"});
    QCOMPARE(currentPage(), QString("AHRSDataWidget"));
    QCOMPARE(stack()->count(), 1);

    // The QPointer turns null once the dialog is deleted, which proves that closing also deletes
    // it; the polled wait allows for deferred deletion.
    QPointer<QWidget> closed = first;
    if (closing == "Esc")
        QTest::keyClick(first, Qt::Key_Escape);
    else
        QVERIFY(first->close());
    QVERIFY(!first->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(closed.isNull(), kTimeoutMs);
    // After the deletion, choosing again must build a fresh window and show it.
    choose(button, entry);
    opened = m_window->findChildren<QWidget*>(className);
    QCOMPARE(opened.size(), 1);
    QWidget* second = opened.first();
    QVERIFY(second->isVisible());
    QCOMPARE(checkedEntries(), QStringList{"AHRS数据"});
    if (className == "AboutDialog") {
        QCOMPARE(second->findChild<QLabel*>("labelVersion")->text(), QString("1.1.0"));
        QVERIFY(!second->findChild<QLabel*>("labelCompany")->text().isEmpty());
    }
}

void TestMainWindow::pageSwitchRefusedWhileUpgrading_data() {
    QTest::addColumn<bool>("station"); // else a firmware upgrade
    QTest::addColumn<QString>("notice");
    QTest::newRow("firmware upgrade") << false << "固件正在升级,请取消升级之后切换页面";
    QTest::newRow("station run") << true << "产线工位正在测试,请停止测试之后切换页面";
}

void TestMainWindow::pageSwitchRefusedWhileUpgrading() {
    QFETCH(bool, station);
    QFETCH(QString, notice);
    openWindow();
    // The optional keeps the upgrade alive to the end of the test; a station run is kept by
    // m_station until cleanup.
    std::optional<FollowedUpgrade> upgrade;
    if (station)
        QVERIFY(startStation());
    else
        upgrade.emplace();
    choose("toolButtonMuti", "参数设置");
    // The switch is refused with one notice and nothing moves: the same page in front, the mode
    // button still shown, no display file written.
    QCOMPARE(m_prompts->messages.size(), 1);
    QCOMPARE(m_prompts->messages.first().title, QString("提示"));
    QCOMPARE(m_prompts->messages.first().text, notice);
    QCOMPARE(stack()->count(), 1);
    QCOMPARE(stack()->currentWidget()->objectName(), QString("AHRSDataWidget"));
    QVERIFY(modeButton()->isVisible());
    QCOMPARE(currentPage(), QString("AHRSDataWidget"));
    QVERIFY(!QFile::exists(displayFile()));

    // Tool windows are refused too: a second notice, and no window is made.
    choose("toolButtonTool", "数据解码");
    QCOMPARE(m_prompts->messages.size(), 2);
    QVERIFY(m_window->findChildren<QWidget*>("DataDecodeDialog").isEmpty());

    // Dialogs are still allowed.
    choose("toolButtoHelp", "关于");
    QCOMPARE(m_prompts->messages.size(), 2);
    QCOMPARE(m_window->findChildren<AboutDialog*>().size(), 1);
}

void TestMainWindow::backupOfferedOnTheParameterTablePage() {
    openWindow();
    // The firmware page offers a table saved before its run: the parameter table page opens and
    // reads the file (here one that is gone, which it reports at once).
    sendToPages(PageMessage::CompareParamBackup, m_env.basePath() + "/backups/gone.csv");
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AllParameterWidget*>(stack()->currentWidget()), kTimeoutMs);
    QCOMPARE(currentPage(), QString("AllParameterWidget"));
    QTRY_COMPARE_WITH_TIMEOUT(m_prompts->messages.size(), 1, kTimeoutMs);
    QCOMPARE(m_prompts->messages.first().title, QString("警告"));
    QVERIFY(m_prompts->messages.first().text.contains("gone.csv"));
}

void TestMainWindow::versionPanel_data() {
    // Twelve bytes, the exact length versionRecord copies; the panel shows them as lowercase hex.
    const QByteArray serial = QByteArray::fromHex("00112233445566778899aabb");
    QTest::addColumn<VersionPayload>("version");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("known board, master")
        << versionRecord(1030, 612, "SIMU", 1, serial)
        << QStringList{"1030", "3", "612", "7", "9", "主机", "00112233445566778899aabb"};
    // Board 613 shows the four-character board code in place of its number, while 612 and 6132
    // show the number.
    QTest::newRow("unknown board 613 shows the code")
        << versionRecord(17, 613, "AHRS", 1, serial)
        << QStringList{"17", "3", "AHRS", "7", "9", "主机", "00112233445566778899aabb"};
    QTest::newRow("slave on board 6132")
        << versionRecord(2, 6132, "SIMU", 0, QByteArray::fromHex("a0b1c2d3e4f5061728394a5b"))
        << QStringList{"2", "3", "6132", "7", "9", "从机", "a0b1c2d3e4f5061728394a5b"};
}

void TestMainWindow::versionPanel() {
    QFETCH(VersionPayload, version);
    QFETCH(QStringList, shown);
    openWindow();
    PageMessageLog log;
    auto panel = [this] {
        QStringList texts;
        for (const char* name : kVersionLabels) {
            texts << m_window->findChild<QLabel*>(name)->text();
        }
        return texts;
    };
    // Before any version message arrives, every label reads N/A.
    const QStringList unset{"N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A"};
    QCOMPARE(panel(), unset);

    sendToPages(PageMessage::Version, QVariant::fromValue(version));
    QCOMPARE(panel(), shown);
    // The serial number is also stored on the served link and announced once as a SerialNumber
    // page message.
    QCOMPARE(SerialPortManager::instance()->servedLink()->serialNumber(), shown.last());
    QCOMPARE(log.count(PageMessage::SerialNumber), 1);
    QCOMPARE(log.withId(PageMessage::SerialNumber).first().var1.toString(), shown.last());

    // Another version on the same connection changes nothing.
    const VersionPayload other = versionRecord(99, 618, "XXXX", 0, QByteArray(12, '\x01'));
    sendToPages(PageMessage::Version, QVariant::fromValue(other));
    QCOMPARE(panel(), shown);
    QCOMPARE(log.count(PageMessage::SerialNumber), 1);

    // Closing the link clears the panel back to N/A, and the next version is taken in full: it is
    // shown and its serial is announced again, making two announcements.
    sendToPages(PageMessage::LinkClosed);
    QCOMPARE(panel(), unset);
    sendToPages(PageMessage::Version, QVariant::fromValue(other));
    // Twelve bytes of 0x01 appear as "01" twelve times.
    QCOMPARE(panel(), (QStringList{"99", "3", "618", "7", "9", "从机", "010101010101010101010101"}));
    QCOMPARE(log.count(PageMessage::SerialNumber), 2);
}

void TestMainWindow::modeStart_data() {
    QTest::addColumn<QString>("page");
    // -1 marks a page whose mode button is hidden and whose click sends nothing.
    QTest::addColumn<int>("messageId"); // -1: nothing is sent
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVariant>("var2");
    QTest::newRow("AHRS") << "AHRS数据" << 3 << 1 << QVariant(QString());
    QTest::newRow("instruments") << "仪表盘" << 3 << 1 << QVariant(QString());
    QTest::newRow("pedestrian") << "行人导航" << 12 << 8 << QVariant(QString());
    // The 33 IMU page sends the integer 0 as var2 where the others send an empty string, which is
    // why the type is compared below.
    QTest::newRow("33 IMU") << "33IMU数据" << 15 << 2 << QVariant(0);
    QTest::newRow("parameter page sends nothing") << "参数设置" << -1 << 0 << QVariant();
}

void TestMainWindow::modeStart() {
    QFETCH(QString, page);
    QFETCH(int, messageId);
    QFETCH(int, mode);
    QFETCH(QVariant, var2);
    openWindow();
    if (page != "AHRS数据") {
        choose("toolButtonMuti", page);
    }
    // The button is visible exactly on the pages that send a mode start.
    QCOMPARE(modeButton()->isVisible(), messageId >= 0);
    QSignalSpy sent(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);
    modeButton()->click();
    if (messageId < 0) {
        QCOMPARE(sent.size(), 0);
        return;
    }
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0][0].toInt(), messageId);
    // The parameter list is the same on every page except for the mode in second place.
    QCOMPARE(sent[0][1].toList(), (QVariantList{3, mode, 0, 4660, 43981, 100, 200}));
    const QVariant sentVar2 = sent[0][2];
    // The type is checked on its own because QVariant equality can convert between types, so an
    // empty string and 0 could otherwise be confused.
    QCOMPARE(sentVar2.userType(), var2.userType());
    QCOMPARE(sentVar2, var2);
}

void TestMainWindow::byteCounters() {
    openWindow();
    auto* rx = m_window->findChild<QLabel*>("label_rx");
    auto* tx = m_window->findChild<QLabel*>("label_tx");
    const std::shared_ptr<LinkContext> link = SerialPortManager::instance()->servedLink();
    // The labels refresh from the link's counters by themselves, hence the polled waits.
    link->recvBytes = 123456;
    link->sentBytes = 789;
    QTRY_COMPARE_WITH_TIMEOUT(rx->text(), QString("RX：123456"), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(tx->text(), QString("TX：789"), kTimeoutMs);

    // A right double-click clears nothing; a left one clears only the counter under it, leaving
    // the other as it was.
    QTest::mouseDClick(tx, Qt::RightButton);
    QCOMPARE(link->sentBytes.load(), 789u);
    QTest::mouseDClick(rx, Qt::LeftButton);
    QCOMPARE(link->recvBytes.load(), 0u);
    QCOMPARE(link->sentBytes.load(), 789u);
    QTRY_COMPARE_WITH_TIMEOUT(rx->text(), QString("RX：0"), kTimeoutMs);
    QTest::mouseDClick(tx, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tx->text(), QString("TX：0"), kTimeoutMs);

    // Entering the counter shows its tooltip, and leaving it hides the tooltip again.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(tx, &enter);
    QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QString("双击清零"), kTimeoutMs);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tx, &leave);
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::text().isEmpty(), kTimeoutMs);
}

void TestMainWindow::connectionIcon() {
    openWindow();
    auto* icon = m_window->findChild<QLabel*>("label_connect_status");
    // Compares against the resource picture scaled to the label's current size and converted to
    // the same format, so the check still holds after a resize.
    auto shows = [icon](const char* file) {
        const QImage expected =
            CommonFunctions::scaledPicture(QString(":/images/resources/images/") + file, icon->size())
                .toImage();
        return !icon->pixmap(Qt::ReturnByValue).isNull() &&
               icon->pixmap(Qt::ReturnByValue).toImage().convertToFormat(expected.format()) == expected;
    };
    QVERIFY(shows("serial.png"));
    // Each connection state selects its picture; a CAN open shows the error picture on this serial
    // icon.
    const struct {
        int state;
        const char* file;
    } steps[] = {{SerialOpened, "serial_ok.png"},
                 {SerialOpenFailed, "serial_error.png"},
                 {CanOpened, "serial_error.png"},
                 {SerialClosed, "serial.png"}};
    auto* panel = m_window->findChild<OpenSerialWidget*>("widgetLeft_Top_Serial_customLayout");
    for (const auto& step : steps) {
        Q_EMIT panel->SignalUpdateConnectStatueLable(SerialState(step.state));
        QVERIFY2(shows(step.file), step.file);
    }
    // Rescaled with the window's form, which is all of it but the status bar.
    m_window->resize(2 * MainWindow::kDesignedWidth,
                     2 * MainWindow::kDesignedHeight + m_window->statusBar()->height());
    // Doubling the form doubles the icon, here to 32 x 32, and the picture is scaled again to fit.
    QTRY_COMPARE_WITH_TIMEOUT(icon->size(), QSize(32, 32), kTimeoutMs);
    QVERIFY(shows("serial.png"));
}

void TestMainWindow::closeQuestions_data() {
    QTest::addColumn<bool>("upgrading");
    QTest::addColumn<bool>("stationRunning");
    QTest::addColumn<bool>("ahrsRecording");
    QTest::addColumn<bool>("imu33Recording");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("closes");
    // Each recorded box is compared as title/text, in the order asked.
    const QString upgrade = "警告/固件正在升级当中，是否退出";
    const QString station = "警告/产线工位正在测试当中，是否退出";
    const QString ahrs = "警告/AHRS正在保存数据，是否退出";
    const QString imu33 = "警告/9/33IMU正在保存数据，是否退出";
    const QString confirm = "确认对话框/请确认是否关闭上位机";
    QTest::newRow("confirm No") << false << false << false << false << QList<bool>{false}
                                << QStringList{confirm} << false;
    QTest::newRow("confirm Yes") << false << false << false << false << QList<bool>{true}
                                 << QStringList{confirm} << true;
    QTest::newRow("upgrading, No") << true << false << false << false << QList<bool>{false}
                                   << QStringList{upgrade} << false;
    // A running activity's own question is the only one asked, and nothing stops before the
    // answers are in: No to any leaves everything running.
    QTest::newRow("upgrading, Yes") << true << false << false << false << QList<bool>{true}
                                    << QStringList{upgrade} << true;
    QTest::newRow("station running, No")
        << false << true << false << false << QList<bool>{false} << QStringList{station} << false;
    QTest::newRow("station running, Yes")
        << false << true << false << false << QList<bool>{true} << QStringList{station} << true;
    QTest::newRow("AHRS recording, No")
        << false << false << true << false << QList<bool>{false} << QStringList{ahrs} << false;
    QTest::newRow("33 IMU recording, No")
        << false << false << false << true << QList<bool>{false} << QStringList{imu33} << false;
    // With everything running, the questions come in a fixed order (upgrade, station, AHRS, 33
    // IMU), and the general confirmation is asked only when nothing is running.
    QTest::newRow("all of them, Yes to each")
        << true << true << true << true << QList<bool>{true, true, true, true}
        << QStringList{upgrade, station, ahrs, imu33} << true;
    // A No to the last question still comes after every earlier one was asked, and nothing closes.
    QTest::newRow("all of them, No to the last")
        << true << true << true << true << QList<bool>{true, true, true, false}
        << QStringList{upgrade, station, ahrs, imu33} << false;
}

void TestMainWindow::closeQuestions() {
    QFETCH(bool, upgrading);
    QFETCH(bool, stationRunning);
    QFETCH(bool, ahrsRecording);
    QFETCH(bool, imu33Recording);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, asked);
    QFETCH(bool, closes);
    openWindow();
    m_prompts->answers = answers;
    std::optional<FollowedUpgrade> upgrade;
    if (upgrading)
        upgrade.emplace();
    if (stationRunning)
        QVERIFY(startStation());
    // Recording flags are set directly on the served link, as a page sets them while saving.
    SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main) = ahrsRecording;
    SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Imu33) = imu33Recording;
    QSignalSpy closeApp(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalCloseApp);

    // close() returns whether the window accepted the close event.
    QCOMPARE(m_window->close(), closes);
    QStringList questions;
    for (const PromptRecorder::Message& message : m_prompts->messages) {
        questions << message.title + "/" + message.text;
    }
    QCOMPARE(questions, asked);
    QCOMPARE(m_window->isVisible(), !closes);
    // Only an accepted close emits SignalCloseApp and marks the application as closing.
    QCOMPARE(closeApp.size(), closes ? 1 : 0);
    QCOMPARE(AppLifetime::instance().isClosing(), closes);
    // The upgrade is asked to cancel only when the close is accepted, never after a No.
    QCOMPARE(upgrade && upgrade->run().cancelRequested(), upgrading && closes);
    // Closing asks the station page to stop its units.
    if (stationRunning)
        QCOMPARE(stationStopAsked(), closes);
}

void TestMainWindow::windowGeometryIsRemembered() {
    // Cleared first, so nothing remembered from an earlier run is restored.
    SettingManager::instance().setMainWindowGeometry(QByteArray());
    openWindow();
    QVERIFY(!m_window->restoreRememberedGeometry()); // nothing remembered yet
    const QRect chosen(140, 90, 1100, 720);
    m_window->setGeometry(chosen);
    // Yes to the confirmation, which is the only question closing asks with nothing running.
    m_prompts->answers = {true};
    QVERIFY(m_window->close());
    m_window.reset();
    // Resets process state as between tests; the remembered geometry has to survive it.
    TestEnvironment::resetProcessState();
    resetServedLink();

    // The next start takes it, and showing the window does not change it.
    m_prompts = std::make_unique<Answerer>();
    m_window = std::make_unique<MainWindow>();
    // Restored before initialise, and showing the window in initialise must keep the restored
    // geometry.
    QVERIFY(m_window->restoreRememberedGeometry());
    m_window->initialise();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(m_window->geometry(), chosen);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
