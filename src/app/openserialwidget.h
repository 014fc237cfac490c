#pragma once

// The serial connection panel: chooses port and baud rate, creates the link worker and its
// thread, opens and closes the port, searches the baud rate, and closes the link when the
// port disappears or the program ends.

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
class LinkWorkerThread;

class OpenSerialWidget : public QWidget {
    Q_OBJECT
public:
    explicit OpenSerialWidget(QWidget* parent = nullptr);
    ~OpenSerialWidget() override;

    static constexpr QSize kDesignedSize{196, 131};

    QComboBox* portBox() const { return m_comboBoxPort; }
    QComboBox* baudBox() const { return m_comboBoxbaud; }
    QPushButton* connectButton() const { return m_buttonConnect; }
    QLabel* tipLabel() const { return m_labelTip; }
    // Puts the captions, boxes, button and tip side by side, for a place one line high.
    void arrangeInOneRow();
    bool isSearching() const { return m_autoSearching; }

Q_SIGNALS:
    void SignalCloseSerial();
    void SignalOpenSerial();
    void SignalAutoConnectionSerial(bool status);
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
    void followPortChanges();
    void closeLink();
    void openLink();
    void runAutoSearch();
    void startWorker();
    void checkPlugOut();
    void setConnectedLook(bool connected);
    void clearLinkFlags();

    QComboBox* m_comboBoxPort = nullptr;
    QComboBox* m_comboBoxbaud = nullptr;
    QPushButton* m_buttonConnect = nullptr;
    QLabel* m_labelTip = nullptr;
    QLabel* m_portCaption = nullptr;
    QLabel* m_baudCaption = nullptr;
    QTimer* m_plugOutTimer = nullptr;
    QTimer* m_portWatchTimer = nullptr;
    // The port names in the box, as the last refresh listed them.
    QStringList m_listedPorts;
    ClickDebounce m_clicks;
    // Created at the first open and kept until the program ends.
    std::unique_ptr<LinkWorkerThread> m_link;
    bool m_autoSearching = false;
    int m_baudEntryCount = 0;
};
