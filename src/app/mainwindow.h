#pragma once

// The program's only top-level window: the page, tool and help menus, the connection panels
// and the device version panel in the left column, and the display area on the right.

#include "displaywidgetsmanager.h"

#include "core/payloadrecords.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QVariant>
#include <memory>

class DisplayAreaWidget;
class LayoutScaler;
class OpenSerialWidget;
class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QPushButton;
class QTimer;
class QToolButton;
class pCanWidget;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kDesignedWidth = 1189;
    static constexpr int kDesignedHeight = 762;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Builds the menus, restores the last shown page and shows the window; called once after
    // the window is placed.
    void initialise();
    // Takes the size and position the window had when it was last closed (kept in the
    // settings); false, leaving the window where it is, before the first close.
    bool restoreRememberedGeometry();
    // Opens the replay window (once) and plays path in it.
    bool replayFile(const QString& path);

Q_SIGNALS:
    void SignalReply();

public Q_SLOTS:
    void OnClickedAction(bool value);
    void OnUpdateActionsCheckedStatus(QString className, bool checked, int check_which_one);
    void on_btn_mode_start_clicked();
    void on_toolButtonMuti_triggered(QAction* arg1);
    void slot_version_message(int id, QVariant var1, QVariant var2);
    void slot_update_connect_label(SerialState state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A recording dropped on the window plays in the replay window.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void buildTabBar(QWidget* central);
    void buildLeftColumn(QWidget* content);
    void retranslateUi();
    // The 语言 / Language submenu: the choice is kept and takes effect at once.
    void addLanguageMenu(QMenu* menu);
    void fillMenu(QToolButton* button, const DisplayWidgetsManager::Table& table, const QString& displayFlag);
    // Places the form for the window's size: the scaler, then the panels' own layouts.
    void fitFormToSize();
    void showConnectIcon();
    void refreshCounters();
    void resetVersionPanel();
    void showCounterTip(QLabel* label);
    bool confirmClose();

    QToolButton* m_toolButtonMuti = nullptr;
    QToolButton* m_toolButtonTool = nullptr;
    QToolButton* m_toolButtoHelp = nullptr;
    QLabel* m_labelRx = nullptr;
    QLabel* m_labelLinkIntegrity = nullptr;
    bool m_replayShown = false;
    bool m_firstLayoutDone = false; // the first show's extra resize pass ran
    // The recording among the dragged files, if any.
    static QString
    droppedRecording(const QMimeData* data); // the open link's stream figures, in the status bar
    QLabel* m_labelTx = nullptr;
    OpenSerialWidget* m_serialPanel = nullptr;
    pCanWidget* m_pcanPanel = nullptr;
    DisplayAreaWidget* m_displayArea = nullptr;
    QPushButton* m_btnModeStart = nullptr;
    QLabel* m_labelConnectStatus = nullptr;
    QList<QLabel*> m_versionCaptions; // their captions, each keeping its untranslated text
    QList<QLabel*> m_versionLabels;   // the seven value labels, in panel order
    QList<QWidget*> m_laidOutPanels;  // containers whose own layout places their children

    std::unique_ptr<LayoutScaler> m_scaler;
    QHash<QString, QList<QAction*>> m_actions;
    QTimer* m_counterTimer = nullptr;
    QTimer* m_rxTipTimer = nullptr;
    QTimer* m_txTipTimer = nullptr;
    bool m_versionReceived = false;
    bool m_painted = false;
    QString m_connectIconPath;
};
