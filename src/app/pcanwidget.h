#pragma once

// The USB-CAN connection panel in the main window's left column: lists the adapters,
// chooses channel, device identifier and bit rate, and opens or closes the CAN link.

#include "devicelisting.h"

#include "core/clickdebounce.h"
#include "core/payloadrecords.h"
#include "link/canadapter.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class CanAdapterProbe;
class ModuleLink;

class pCanWidget : public QWidget {
    Q_OBJECT
public:
    explicit pCanWidget(QWidget* parent = nullptr, DeviceListing listing = DeviceListing::WhileMade);
    ~pCanWidget() override;

    // The adapter list: "PCAN-USB#<handle>" for each channel that opens.
    static QStringList probeAdapters();

    QComboBox* adapterBox() const { return m_comboBoxPcanName; }
    QComboBox* deviceBox() const { return m_comboBoxPcanId; }
    QComboBox* baudBox() const { return m_comboBoxPcanBaud; }
    QPushButton* connectButton() const { return m_btnConnectPcan; }
    ModuleLink& link() const { return *m_link; }
    // Probes the adapters once the caller is back in its event loop; the box fills then.
    void listDevices();

public Q_SLOTS:
    void SetAdjustToContentOfComboBox(QComboBox* comboBox);
    void on_btn_connect_pcan_clicked();
    void slot_update_pcan_open_status(SerialState status);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void showAdapters(const QList<TPCANHandle>& channels);
    void closeLostLink(const QString& why);
    void closeOnAppExit();
    void setConnectedLook(bool connected);

    QComboBox* m_comboBoxPcanName = nullptr;
    QComboBox* m_comboBoxPcanId = nullptr;
    QComboBox* m_comboBoxPcanBaud = nullptr;
    QPushButton* m_btnConnectPcan = nullptr;
    QLabel* m_labelTip = nullptr;
    CanAdapterProbe* m_probe = nullptr;
    std::unique_ptr<ModuleLink> m_link;
    ClickDebounce m_clicks;
};
