/*
 * Maps class names to pages, tool windows and dialogs: each name has a factory and a menu title. A
 * page is made the first time showPage asks for it and is kept in m_pages, while tools and dialogs
 * open as separate windows kept until they close. DisplayAreaWidget listens to the created and
 * change signals, so showPage announces a creation before any switch to it. forgetWhenDestroyed
 * keeps each table in step with destruction, and the page in front is told of activation through
 * ActivatablePage.
 */
#include "displaywidgetsmanager.h"

#include "aboutdialog.h"
#include "pages/analysis/noiseanalysiswidget.h"
#include "replaywidget.h"
#include "widgets/activatablepage.h"
#include "widgets/customdialog.h"

#include "core/displayrecord.h"
#include "core/log.h"
#include "core/protocolids.h"
#include "dialogs/decode/datadecodedialog.h"
#include "dialogs/update/upgradedialog.h"
#include "pages/ahrs/ahrsdatawidget.h"
#include "pages/assistant/serialportassistantwidget.h"
#include "pages/calibration/calibrationwidget.h"
#include "pages/firmware/firmwareupgradewidget.h"
#include "pages/imu33/imu33datawidget.h"
#include "pages/instruments/instrumentwidget.h"
#include "pages/paramconfig/imuparameterconfigwidget.h"
#include "pages/paramtable/allparameterwidget.h"
#include "pages/pedestrian/peoplenavmainwidget.h"
#include "pages/station/stationwidget.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The extra table is empty, so titleOf passes over it.
const DisplayWidgetsManager::Table& extraTable() {
    static const DisplayWidgetsManager::Table table;
    return table;
}

// A factory for any default-constructible widget; the widget has no parent until a caller gives it
// one.
template <class T> DisplayWidgetsManager::Factory factory() {
    return [] { return static_cast<QWidget*>(new T); };
}

} // namespace

const DisplayWidgetsManager::Table& DisplayWidgetsManager::pageTable() {
    // Titles are marked with QT_TRANSLATE_NOOP and stored untranslated; displayTitle translates
    // them at use, in the same context.
    static const Table table{
        {"AHRSDataWidget", text(QT_TRANSLATE_NOOP("DisplayWidgetsManager", "AHRS数据"))},
        {"ImuParameterConfigWidget", text(QT_TRANSLATE_NOOP("DisplayWidgetsManager", "参数设置"))},
        {"FirmwareUpgradeWidget", text(QT_TRANSLATE_NOOP("DisplayWidgetsManager", "固件升级"))},
        {"AllParameterWidget", text(QT_TRANSLATE_NOOP("DisplayWidgetsManager", "参数表"))},
        {"Imu33DataWidget", text(QT_TRANSLATE_NOOP("DisplayWidgetsManager", "33IMU数据"))},
        {"InstrumentWidget", text(QT_TRANSLATE_NOOP("DisplayWidgetsManager", "仪表盘"))},
        {"SerialPortAssistantWidget", text(QT_TRANSLATE_NOOP("DisplayWidgetsManager", "串口助手"))},
        {"PeopleNavMainWidget", text(QT_TRANSLATE_NOOP("DisplayWidgetsManager", "行人导航"))},
        {"StationWidget", text(QT_TRANSLATE_NOOP("DisplayWidgetsManager", "产线工位"))},
        {"CalibrationWidget", text(QT_TRANSLATE_NOOP("DisplayWidgetsManager", "标定"))}};
    return table;
}

const DisplayWidgetsManager::Table& DisplayWidgetsManager::toolTable() {
    static const Table table{
        {"DataDecodeDialog", text(QT_TRANSLATE_NOOP("DisplayWidgetsManager", "数据解码"))},
        {"ReplayWidget", text(QT_TRANSLATE_NOOP("DisplayWidgetsManager", "记录回放"))},
        {"NoiseAnalysisWidget", text(QT_TRANSLATE_NOOP("DisplayWidgetsManager", "噪声分析"))}};
    return table;
}

const DisplayWidgetsManager::Table& DisplayWidgetsManager::helpTable() {
    static const Table table{{"AboutDialog", text(QT_TRANSLATE_NOOP("DisplayWidgetsManager", "关于"))},
                             {"UpgradeDialog", text(QT_TRANSLATE_NOOP("DisplayWidgetsManager", "软件升级"))}};
    return table;
}

std::optional<DisplayWidgetsManager::ModeStart> DisplayWidgetsManager::modeStartOf(const QString& className) {
    // Only these four pages have a mode start; the 33-IMU page passes 0 as its second argument,
    // while the others pass an empty QVariant.
    static const std::map<QString, ModeStart> modes{
        {"AHRSDataWidget", {WorkerMessage::AhrsCommands, StreamMode::Ahrs, QString()}},
        {"InstrumentWidget", {WorkerMessage::AhrsCommands, StreamMode::Ahrs, QString()}},
        {"PeopleNavMainWidget", {WorkerMessage::PedestrianCommands, StreamMode::Pedestrian, QString()}},
        {"Imu33DataWidget", {WorkerMessage::Imu33Commands, StreamMode::Array, 0}}};
    const auto found = modes.find(className);
    if (found == modes.end())
        return std::nullopt;
    return found->second;
}

QString DisplayWidgetsManager::displayTitle(const QString& title) {
    // The untranslated title is the lookup key; without a translation, Qt returns it unchanged.
    return QCoreApplication::translate("DisplayWidgetsManager", title.toUtf8().constData());
}

QString DisplayWidgetsManager::titleOf(const QString& className) {
    // The first table that lists the class gives the title.
    for (const Table* table : {&pageTable(), &toolTable(), &extraTable(), &helpTable()}) {
        for (const Entry& entry : *table) {
            if (entry.className == className) {
                return entry.title;
            }
        }
    }
    return QString();
}

DisplayWidgetsManager* DisplayWidgetsManager::instance() {
    // Created on the first call and never deleted here, so it lives for the rest of the process
    // and the lambdas capturing it stay valid.
    static DisplayWidgetsManager* registry = new DisplayWidgetsManager;
    return registry;
}

DisplayWidgetsManager::DisplayWidgetsManager() {
    m_factories.emplace("AHRSDataWidget", factory<AHRSDataWidget>());
    m_factories.emplace("ImuParameterConfigWidget", factory<ImuParameterConfigWidget>());
    // The upgrade page has three sub-pages, chosen from its submenu.
    m_factories.emplace("FirmwareUpgradeWidget", [this] {
        auto* page = new FirmwareUpgradeWidget;
        // The connection is made as the page is created, so the page already hears the
        // SignalChangeSubWidget that showPage emits right afterwards.
        connect(this, &DisplayWidgetsManager::SignalChangeSubWidget, page,
                &FirmwareUpgradeWidget::SlotChangeSubWidget);
        return static_cast<QWidget*>(page);
    });
    m_factories.emplace("AllParameterWidget", factory<AllParameterWidget>());
    m_factories.emplace("Imu33DataWidget", factory<Imu33DataWidget>());
    m_factories.emplace("InstrumentWidget", factory<InstrumentWidget>());
    m_factories.emplace("SerialPortAssistantWidget", factory<SerialPortAssistantWidget>());
    m_factories.emplace("PeopleNavMainWidget", factory<PeopleNavMainWidget>());
    m_factories.emplace("StationWidget", factory<StationWidget>());
    m_factories.emplace("CalibrationWidget", factory<CalibrationWidget>());
    m_factories.emplace("DataDecodeDialog", factory<DataDecodeDialog>());
    m_factories.emplace("ReplayWidget", factory<ReplayWidget>());
    m_factories.emplace("NoiseAnalysisWidget", factory<NoiseAnalysisWidget>());
    m_factories.emplace("AboutDialog", factory<AboutDialog>());
    m_factories.emplace("UpgradeDialog", factory<UpgradeDialog>());
}

QWidget* DisplayWidgetsManager::createWidget(const QString& className) const {
    const auto found = m_factories.find(className);
    return found == m_factories.end() ? nullptr : found->second();
}

void DisplayWidgetsManager::forgetWhenDestroyed(QMap<QString, QWidget*>& table, const QString& className,
                                                QWidget* widget) {
    // The table is captured by reference and must outlive the widget, as the singleton's member
    // tables do; the check skips removal when a newer widget already holds that name.
    connect(widget, &QObject::destroyed, this, [&table, className](QObject* gone) {
        if (table.value(className) == gone) {
            table.remove(className);
        }
    });
}

QString DisplayWidgetsManager::currentPage() const {
    return m_currentPage ? m_currentPage->objectName() : QString();
}

void DisplayWidgetsManager::activate(QWidget* page) {
    // Showing the page already in front changes nothing, so setActive is not sent twice.
    if (page == m_currentPage)
        return;
    // If the page in front has been destroyed, the QPointer is null, the cast yields null and
    // nothing is told.
    if (auto* leaving = dynamic_cast<ActivatablePage*>(m_currentPage.data()))
        leaving->setActive(false);
    m_currentPage = page;
    if (auto* coming = dynamic_cast<ActivatablePage*>(page))
        coming->setActive(true);
}

bool DisplayWidgetsManager::showPage(const QString& className, int subPage) {
    // For an existing page, its menu check, sub-page and front position are updated, and false
    // reports that it was not new.
    if (QWidget* shown = m_pages.value(className)) {
        Q_EMIT SignalUpdateCheckedStatus(className, true, subPage);
        Q_EMIT SignalChangeSubWidget(className, subPage);
        Q_EMIT SignalChangeWidget(className);
        activate(shown);
        return false;
    }
    LOG_DEBUG() << "create page" << className << "in thread" << QThread::currentThreadId();
    QWidget* page = createWidget(className);
    if (!page) {
        // An unknown class is announced as a failure, which the display area ignores.
        Q_EMIT SignalIsCreatedSucceed(false, nullptr, QString());
        return false;
    }
    // currentPage reads the class name back from the object name.
    page->setObjectName(className);
    page->setWindowTitle(displayTitle(titleOf(className)));
    m_pages.insert(className, page);
    forgetWhenDestroyed(m_pages, className, page);

    // Creation is announced first, so the stack holds the page and its position before any switch
    // to it.
    Q_EMIT SignalIsCreatedSucceed(true, page, className);
    Q_EMIT SignalChangeSubWidget(className, subPage);
    Q_EMIT SignalUpdateCheckedStatus(className, true, subPage);
    // The first page shows by itself as the stack's first entry.
    if (m_pages.size() >= 2) {
        Q_EMIT SignalChangeWidget(className);
    }
    activate(page);
    return true;
}

void DisplayWidgetsManager::openWindow(QMap<QString, QWidget*>& open, const QString& className,
                                       QWidget* parent) {
    // A window that is already open is left as it is; nothing raises it.
    if (open.contains(className)) {
        return;
    }
    QWidget* window = createWidget(className);
    if (!window) {
        return;
    }
    window->setObjectName(className);
    window->setWindowTitle(displayTitle(titleOf(className)));
    // The window-type bits and the context-help hint are cleared, then the window becomes a dialog
    // of parent with a close button.
    window->setParent(parent,
                      (window->windowFlags() & ~(Qt::WindowType_Mask | Qt::WindowContextHelpButtonHint)) |
                          Qt::Dialog | Qt::WindowCloseButtonHint);
    open.insert(className, window);
    forgetWhenDestroyed(open, className, window);
    Q_EMIT SignalUpdateCheckedStatus(className, true, 0);
    window->show();

    // Only a CustomDialog is removed on close; other windows leave their table only when they are
    // destroyed.
    if (auto* dialog = qobject_cast<CustomDialog*>(window)) {
        // A closed window goes, with whatever it owns (the update's worker and thread); the
        // next choice of its entry opens a new one.
        connect(dialog, &CustomDialog::SignalCloseDialog, this, [this, className, dialog] {
            // The dialog leaves whichever of the two tables holds it under this name.
            if (m_openDialogs.value(className) == dialog) {
                m_openDialogs.remove(className);
            } else if (m_openTools.value(className) == dialog) {
                m_openTools.remove(className);
            }
            dialog->deleteLater();
            // The entry is announced unchecked, with -1 in place of a sub-page.
            Q_EMIT SignalUpdateCheckedStatus(className, false, -1);
        });
    }
}

void DisplayWidgetsManager::showTool(const QString& className, QWidget* parent) {
    openWindow(m_openTools, className, parent);
}

void DisplayWidgetsManager::showDialog(const QString& className, QWidget* parent) {
    openWindow(m_openDialogs, className, parent);
}

void DisplayWidgetsManager::restorePages() {
    QStringList names = DisplayRecord::instance().readDisplayList();
    // With no saved pages, the first entry of pageTable, AHRSDataWidget, is shown.
    if (names.isEmpty()) {
        names << pageTable().first().className;
    }
    for (const QString& name : qAsConst(names)) {
        // Each page announces whether the mode button applies before it is shown, so the
        // announcement for the last name is the one that remains.
        Q_EMIT SignalShowOrHideModeBtn(modeStartOf(name).has_value());
        LOG_DEBUG() << "class_name" << name;
        showPage(name, 0);
    }
}
