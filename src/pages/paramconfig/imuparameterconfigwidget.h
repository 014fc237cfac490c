#pragma once

// The parameter configuration page: reads the module's user parameters, lets the user edit them
// and writes them back as one record; chooses the coordinate system; exports the module's whole
// parameter table and imports a parameter file for the parameter setting dialog. A view over
// ImuParameterForm, which holds the lists, the display rules and the write rules.

#include "imuparameterform.h"

#include "widgets/activatablepage.h"

#include <QVariant>
#include <QWidget>
#include <memory>

class CoordParamsSet;
class LayoutScaler;
class QComboBox;
class QLabel;
class QLineEdit;
class SetPromptDialog;

// Parameter records and table events are shown only while the page is the one shown; meanwhile
// the link worker also hands it every serial read (for the parameter setting dialog).
class ImuParameterConfigWidget : public QWidget, public ActivatablePage {
    Q_OBJECT
public:
    explicit ImuParameterConfigWidget(QWidget* parent = nullptr);
    ~ImuParameterConfigWidget() override;

    void setActive(bool active) override;

public Q_SLOTS:
    void on_button_read_clicked();
    void on_button_write_clicked();
    void slot_display_parameter_config(int id, QVariant var1, QVariant var2);
    void on_comboBoxBaud_currentIndexChanged(int index);
    void on_comboBoxUpdate_currentIndexChanged(int index);
    void on_combo_box_stream_status_currentIndexChanged(int index);
    void on_btn_import_config_clicked();
    void on_btn_open_config_path_clicked();
    void on_btn_export_param_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    QWidget* buildParameterGroup();
    QWidget* buildOtherGroup();
    QWidget* buildFileRow();
    QComboBox* addCombo(const char* objectName, const QStringList& entries);
    QLineEdit* addLineEdit(const char* objectName);

    bool refuseUnconnected();
    void setStatus(const QString& text);
    ImuParameterForm::Form form() const;
    void showParameters(const ImuParamData& record);
    // Makes a combo editable while its last entry ("Custom") is chosen.
    static void followCustomEntry(QComboBox* box, int index);
    static void replaceEntries(QComboBox* box, const ImuParameterForm::ComboShown& shown);
    void writeExport(const QVariant& table);

    QComboBox* m_streamState = nullptr;
    QComboBox* m_baud = nullptr;
    QComboBox* m_update = nullptr;
    QComboBox* m_accelFilter = nullptr;
    QComboBox* m_gyroFilter = nullptr;
    QComboBox* m_gyroBias = nullptr;
    QLineEdit* m_gyroBiasValues[3] = {};
    QLineEdit* m_installAngles[3] = {};
    QLineEdit* m_coordinate = nullptr;
    QLineEdit* m_canId = nullptr;
    QLineEdit* m_configPath = nullptr;
    QLabel* m_status = nullptr;
    CoordParamsSet* m_coordParams = nullptr;
    SetPromptDialog* m_setPrompt = nullptr;
    // The file the next received parameter table is exported to; empty when none is asked for.
    QString m_exportPath;
    std::unique_ptr<LayoutScaler> m_scaler;
};
