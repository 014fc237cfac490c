#pragma once

// The parameter table page ("参数表"): the module's whole user parameter table in three
// columns (name, value, comment), refreshed from the module, written back in one transfer,
// reset to the module's defaults, and exported to CSV. The requests' state lives in
// ParamTableRequest; this page shows it and forwards the requests to the protocol worker.

#include "paramtablerequest.h"

#include "core/goldentable.h"
#include "core/parameterdiff.h"
#include "widgets/activatablepage.h"

#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class LayoutScaler;
class QLabel;
class QTableWidget;

// Table events are shown only while the page is the one shown.
class AllParameterWidget : public QWidget, public ActivatablePage {
    Q_OBJECT
public:
    explicit AllParameterWidget(QWidget* parent = nullptr);
    ~AllParameterWidget() override;

public Q_SLOTS:
    void on_get_normal_param_clicked();
    void on_set_normal_param_clicked();
    void on_set_normal_param_default_clicked();
    void slot_display_param_table_value(int id, QVariant var1, QVariant var2);
    void on_btn_export_csv_clicked();
    // Golden files: compare the module with a file, write the ticked rows, save the module's table.
    void on_btn_compare_file_clicked();
    void on_btn_write_ticked_clicked();
    void on_btn_save_standard_clicked();
    // After a firmware upgrade: the restarted module against the table saved before the run, the
    // rows to restore ticked.
    void compareWithBackup(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The request time-out on a QTimer of the page.
    class RequestTimer : public ParamTableRequest::Timer {
    public:
        explicit RequestTimer(QTimer& timer) : m_timer(timer) {}
        void restart() override { m_timer.start(); }
        void stop() override { m_timer.stop(); }

    private:
        QTimer& m_timer;
    };

    void buildForm();
    void fillNamesAndComments();
    // Shows a refusal of the request guards; false when there was none.
    bool refused(ParamTableRequest::Refusal refusal);
    // Names every value cell that is no number; true (nothing is sent) when there is one.
    bool refusedInvalidCells();
    void showStatus();
    void setValueTexts(const QStringList& texts);
    QStringList valueTexts() const;
    // The golden file's column beside the module's values: differing rows marked, and ticked
    // when in ticked.
    void showDiff(const ParameterDiff& diff, const QList<quint32>& ticked);
    QList<quint32> tickedRows() const;
    // Reads the module's table and compares it with m_golden; false with the reason shown.
    bool compareWithGolden(const std::function<QList<quint32>(const ParameterDiff&)>& tick);
    // Guards of the golden actions: a module heard and no request running.
    bool goldenRefused();
    void setGoldenStatus(const QString& text);

    QTableWidget* m_table = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_diffCount = nullptr;
    std::optional<GoldenTable> m_golden;
    QMap<quint32, float> m_moduleTable; // the module's table as last read, exact
    bool m_goldenRunning = false;       // the page's own transfer events are the golden action's
    QTimer m_timer;
    RequestTimer m_requestTimer{m_timer};
    ParamTableRequest m_request{m_requestTimer};
    std::unique_ptr<LayoutScaler> m_scaler;
};
