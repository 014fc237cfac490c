#pragma once

// The production station page "产线工位": the recipe, one tile per link, the scan field, start
// and stop, the shift's figures with its last units, and the report export. The logic lives in
// StationForm; this is its view.

#include "link/canadapter.h"
#include "stationform.h"

#include <QTimer>
#include <QVector>
#include <QWidget>
#include <memory>

class CanAdapterProbe;
class LayoutScaler;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class StationTileView;

class StationWidget : public QWidget {
    Q_OBJECT
public:
    explicit StationWidget(QWidget* parent = nullptr);
    ~StationWidget() override;

    StationForm& form() { return *m_form; }

public Q_SLOTS:
    void on_btn_recipe_open_clicked();
    void on_btn_tile_add_clicked();
    void on_lineEdit_scan_returnPressed();
    void on_btn_station_start_clicked();
    void on_btn_station_stop_all_clicked();
    void on_btn_export_report_clicked();
    void on_tableWidget_last_units_cellClicked(int row, int column);

    // Shows a recipe file as the recipe button would after choosing it.
    void showRecipe(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    void fillLinks(const QList<TPCANHandle>& channels);
    void rebuildTiles();
    void showTile(int tile);
    void showFigures();
    void showRunning(bool running);
    void tick();
    // The recipe, tiles and operator as the operator left them, kept across restarts.
    void restoreSetup();
    void rememberSetup();

    std::unique_ptr<StationForm> m_form;
    QLabel* m_recipeName = nullptr;
    QLabel* m_recipeFirmware = nullptr;
    QLabel* m_recipeParameters = nullptr;
    QLabel* m_recipeLimits = nullptr;
    QLabel* m_recipeError = nullptr;
    QLabel* m_recordsError = nullptr;
    QComboBox* m_links = nullptr;
    QPushButton* m_add = nullptr;
    QLineEdit* m_scan = nullptr;
    QLineEdit* m_operator = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stopAll = nullptr;
    QComboBox* m_reportFormat = nullptr;
    QWidget* m_tileArea = nullptr;
    QGridLayout* m_tileGrid = nullptr;
    QVector<StationTileView*> m_tileViews;
    QLabel* m_tested = nullptr;
    QLabel* m_passed = nullptr;
    QLabel* m_failed = nullptr;
    QLabel* m_yield = nullptr;
    QTableWidget* m_lastUnits = nullptr;
    QVector<QString> m_lastUnitIds;
    CanAdapterProbe* m_canProbe = nullptr;
    QList<TPCANHandle> m_canChannels; // as the last probe found them
    QTimer m_display;
    std::unique_ptr<LayoutScaler> m_scaler;
};
