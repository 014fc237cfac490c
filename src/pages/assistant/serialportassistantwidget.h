#pragma once

// The serial assistant page: a plain terminal on the link the connection panel opened. It
// sends typed text or hexadecimal bytes once or cyclically, shows what was sent and what came
// back, counts bytes, keeps a send history and a table of stored AT commands, builds, reads
// and checks long command frames, shows a reference of command ids, and records the raw
// received stream. The page meets the link through the hubs only. Its logic lives in
// ReceiveBuffer, SendHistory, AtCommandStore, CyclicSender and sendtext; this class is the view.

#include "atcommandstore.h"
#include "cyclicsender.h"
#include "receivebuffer.h"
#include "sendhistory.h"

#include "widgets/activatablepage.h"

#include <QList>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <memory>

class LayoutScaler;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTabWidget;
class QTextEdit;

// Received bytes are shown only while the page is the one shown.
class SerialPortAssistantWidget : public QWidget, public ActivatablePage {
    Q_OBJECT
public:
    explicit SerialPortAssistantWidget(QWidget* parent = nullptr);
    ~SerialPortAssistantWidget() override;

    const ReceiveBuffer& receiveBuffer() const { return m_receive; }
    const SendHistory& history() const { return m_history; }
    const AtCommandStore& commandStore() const { return m_commands; }
    quint32 sentTotal() const { return m_sentTotal; }
    bool isCycling() const { return m_cyclic.isRunning(); }

public Q_SLOTS:
    void on_btn_send_command_clicked();
    void slot_display_recv_data(int id, QVariant var1, QVariant var2);
    void on_btn_quick_command_clicked();
    void on_btn_clear_send_clicked();
    void on_btn_clear_recv_clicked();
    void on_checkBox_save_data_clicked(bool checked);
    void on_radioButton_send_set_ascii_clicked(bool checked);
    void on_radioButton_sen_set_hex_clicked(bool checked);
    void on_tabWidget_send_currentChanged(int index);
    void on_btn_parse_command_clicked();
    void on_btn_gen_command_clicked();
    void on_checkBox_show_time_msg_clicked(bool checked);
    void on_checkBox_while_clicked(bool checked);
    void on_checkBox_no_show_clicked(bool checked);
    void on_checkBox_auto_enter_clicked(bool checked);
    void on_radioButton_recv_set_ascii_clicked(bool checked);
    void on_radioButton_recv_set_hex_clicked(bool checked);
    void slot_select_at_commadn_table_item();
    void slot_modify_at_command_table_item();
    void slot_delete_at_command_table_item();
    void on_btn_last_history_send_clicked();
    void on_btn_next_history_send_clicked();
    void on_btn_add_at_command_clicked();
    void on_btn_reset_recv_total_byte_clicked();
    void on_btn_view_cmd_index_clicked();
    void on_btn_check_cmd_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    QWidget* buildGenerator();
    QWidget* buildReceiveSettings();
    QWidget* buildSendSettings();
    QWidget* buildSendEditor();
    QWidget* buildQuickPane();

    void loadCommandTable();
    void setCommandTableTitles();
    void fillCommandRow(int row, const QString& command, const QString& description);
    // Every stored command, an empty description shown as "暂无介绍"; commandRows follows.
    void fillCommandRows();
    void setRowEditable(int row, bool editable);
    void buildReferenceTable();
    // Collapses the right pane, or opens it on the given tab.
    void showQuickPane(bool& paneHidden, int tab);

    void showReceivedBlock();
    void showReply();
    void addSentBytes(quint32 count);
    void appendHistory(const QString& prefix, const QString& entry);

    ReceiveBuffer m_receive;
    SendHistory m_history;
    AtCommandStore m_commands;
    CyclicSender m_cyclic;

    bool m_sendHex = false;
    bool m_autoCrlf = true;
    bool m_showTime = true;
    bool m_hideRecv = false;
    bool m_recvHex = false;
    quint32 m_sentTotal = 0;
    bool m_quickPaneHidden = true;
    bool m_indexPaneHidden = true;
    int m_commandRows = 0;

    QTimer m_displayTimer;
    QTimer m_replyTimer;

    QTextEdit* m_sendEdit = nullptr;
    QTextEdit* m_recvEdit = nullptr;
    QTextEdit* m_historyEdit = nullptr;
    QLabel* m_recvTotalLabel = nullptr;
    QLabel* m_sendTotalLabel = nullptr;
    QCheckBox* m_saveData = nullptr;
    QLineEdit* m_periodEdit = nullptr;
    QLineEdit* m_idEdit = nullptr;
    QLineEdit* m_paramEdits[6] = {};
    QGroupBox* m_sendSettings = nullptr;
    QSplitter* m_splitter = nullptr;
    QTabWidget* m_recvTabs = nullptr;
    QTabWidget* m_quickTabs = nullptr;
    QTableWidget* m_commandTable = nullptr;
    QTableWidget* m_referenceTable = nullptr;
    QList<QPushButton*> m_selectButtons;
    QList<QPushButton*> m_editButtons;
    QList<QPushButton*> m_deleteButtons;
    std::unique_ptr<LayoutScaler> m_scaler;
};
