#pragma once

// The parameter table page ("参数表"): the module's whole user parameter table in three
// columns (name, value, comment), refreshed from the module, written back in one transfer,
// reset to the module's defaults, and exported to CSV. The requests' state lives in
// ParamTableRequest; this page shows it and forwards the requests to the protocol worker.

#include "paramtablerequest.h"

#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <memory>

class LayoutScaler;
class QLabel;
class QTableWidget;

class AllParameterWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowCount = 200;

    explicit AllParameterWidget(QWidget* parent = nullptr);
    ~AllParameterWidget() override;

public Q_SLOTS:
    void on_get_normal_param_clicked();
    void on_set_normal_param_clicked();
    void on_set_normal_param_default_clicked();
    void slot_display_param_table_value(int id, QVariant var1, QVariant var2);
    void on_btn_export_csv_clicked();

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
    void showStatus();
    void setValueTexts(const QStringList& texts);
    QStringList valueTexts() const;

    QTableWidget* m_table = nullptr;
    QLabel* m_status = nullptr;
    QTimer m_timer;
    RequestTimer m_requestTimer{m_timer};
    ParamTableRequest m_request{m_requestTimer};
    std::unique_ptr<LayoutScaler> m_scaler;
};
