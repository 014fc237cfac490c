#pragma once

// The serial connection panel: chooses port and baud rate and drives its ModuleLink: opens and
// closes the port, searches the baud rate, and closes the link when the port disappears or the
// program ends.

#include "devicelisting.h"

#include "core/clickdebounce.h"
#include "core/payloadrecords.h"
#include "core/portchoice.h"

#include <QVariant>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class ModuleLink;
class SerialPortScan;

class OpenSerialWidget : public QWidget {
    Q_OBJECT
public:
    explicit OpenSerialWidget(QWidget* parent = nullptr, DeviceListing listing = DeviceListing::WhileMade);
    ~OpenSerialWidget() override;

    static constexpr QSize kDesignedSize{196, 131};

    QComboBox* portBox() const { return m_comboBoxPort; }
    QComboBox* baudBox() const { return m_comboBoxbaud; }
    QPushButton* connectButton() const { return m_buttonConnect; }
    QLabel* tipLabel() const { return m_labelTip; }
    // Puts the captions, boxes, button and tip side by side, for a place one line high.
    void arrangeInOneRow();
    bool isSearching() const;
    // Lists the ports in the background; the box fills when the list arrives.
    void listDevices();
    ModuleLink& link() const { return *m_link; }

Q_SIGNALS:
    void SignalUpdateConnectStatueLable(SerialState state);

public Q_SLOTS:
    void slot_update_serial_open_status(SerialState state);
    void on_button_connect_clicked();
    void on_comboBoxbaud_currentIndexChanged(int index);
    void slot_clos_app();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    // Fills the port box again and selects what choosePort picks, selected being the wish.
    void refreshPortBox(const QList<SerialPortEntry>& ports, const QString& selected);
    // The first list: nothing in it counts as just plugged in; the port used last is chosen.
    void showFirstPorts(const QList<SerialPortEntry>& ports);
    // A scan's list, shown unless a link uses the port or the user has the list open.
    void followPortChanges(const QList<SerialPortEntry>& ports);
    bool linkInUse() const;
    void closeLink();
    void openLink();
    void runAutoSearch();
    void onDeviceLost();
    void setConnectedLook(bool connected);
    void clearLinkFlags();

    QComboBox* m_comboBoxPort = nullptr;
    QComboBox* m_comboBoxbaud = nullptr;
    QPushButton* m_buttonConnect = nullptr;
    QLabel* m_labelTip = nullptr;
    QLabel* m_portCaption = nullptr;
    QLabel* m_baudCaption = nullptr;
    QTimer* m_portWatchTimer = nullptr;
    SerialPortScan* m_portScan = nullptr;
    // The port names in the box, as the last refresh listed them.
    QStringList m_listedPorts;
    bool m_portsListed = false;
    ClickDebounce m_clicks;
    std::unique_ptr<ModuleLink> m_link;
    int m_baudEntryCount = 0;
};
