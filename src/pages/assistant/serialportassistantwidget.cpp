/*
 * Builds and runs the serial assistant page: a receive view, a side pane with stored commands,
 * send history and a command reference, send and receive settings, and a long-command generator.
 * Widgets get object names so that connectSlotsByName, at the end of the constructor, wires the
 * on_<name>_<signal> slots. Received bytes arrive through RecvDataHandleManager, wait in
 * m_receive, and are shown every kDisplayIntervalMs by showReceivedBlock. Sends go either straight
 * to SerialPortManager or to m_cyclic's loop, whose signals come back queued. The stored commands
 * live in m_commands and are mirrored in the command table, whose buttons carry their row as the
 * "index" property.
 */
#include "serialportassistantwidget.h"

#include "core/frames.h"
#include "core/log.h"
#include "core/longcommandtext.h"
#include "core/protocolids.h"
#include "core/settingmanager.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "sendtext.h"
#include "serialcustomdialog.h"
#include "widgets/layoutscaler.h"
#include "widgets/userprompts.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The size the form is built at; the scaler is created after buildForm resizes the page to it.
constexpr int kDesignedWidth = 989;
constexpr int kDesignedHeight = 646;
// Received bytes are gathered for this long before they appear as one block.
constexpr int kDisplayIntervalMs = 100;
// After a single send, or the end of a cyclic loop, showReply waits this long before printing what
// came back while the receive view is hidden.
constexpr int kReplyDelayMs = 500;
// Columns of the command table: two text cells followed by three button cells, all set in
// fillCommandRow.
constexpr int kCommandColumn = 0;
constexpr int kDescriptionColumn = 1;
constexpr int kSelectColumn = 2;
constexpr int kEditColumn = 3;
constexpr int kDeleteColumn = 4;
// Tab indexes of the quick pane in the order buildQuickPane adds them; the history tab at 1 has no
// constant.
constexpr int kCommandTab = 0;
constexpr int kReferenceTab = 2;
constexpr int kSingleSendTab = 0;

const char* const kLastIcon = ":/images/resources/images/button/history_last.png";
const char* const kNextIcon = ":/images/resources/images/button/history_next.png";
const char* const kTableButtonStyle = "QPushButton{ border: 0px }";

// Appends plain text as a new paragraph (the text is never taken for rich text), keeping
// the view at its end when it was there.
void appendPlain(QTextEdit* edit, const QString& text) {
    QScrollBar* bar = edit->verticalScrollBar();
    // Checked before inserting, because inserting raises the maximum; a view the user has scrolled
    // up stays where it is.
    const bool atEnd = bar->value() == bar->maximum();
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    // The first text opens no new block, so an empty view does not start with a blank line.
    if (!edit->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    if (atEnd)
        bar->setValue(bar->maximum());
}

QString recvTotalText(quint64 total) {
    return SerialPortAssistantWidget::tr("接收总字节数：") + QString::number(total);
}

QString sendTotalText(quint32 total) {
    return SerialPortAssistantWidget::tr("发送总字节数：") + QString::number(total);
}

QString joined(std::initializer_list<const char*> pieces) {
    QString text;
    // Each piece is translated on its own, matching the QT_TR_NOOP marks at the call sites.
    for (const char* piece : pieces)
        text += SerialPortAssistantWidget::tr(piece);
    return text;
}

} // namespace

SerialPortAssistantWidget::SerialPortAssistantWidget(QWidget* parent)
    : QWidget(parent), m_commands(SettingManager::instance().serialAssistantPath()) {
    buildForm();

    m_scaler = std::make_unique<LayoutScaler>(this, width(), height());
    m_scaler->record();

    // The quick pane starts collapsed, with all the width given to the receive tabs.
    m_splitter->setSizes({m_recvTabs->width(), 0});
    m_quickTabs->setCurrentIndex(kReferenceTab);

    m_displayTimer.setInterval(kDisplayIntervalMs);
    connect(&m_displayTimer, &QTimer::timeout, this, &SerialPortAssistantWidget::showReceivedBlock);
    m_displayTimer.start();
    // Single-shot and restarted by each send, so a quick series of sends shows one reply,
    // kReplyDelayMs after the last of them.
    m_replyTimer.setSingleShot(true);
    m_replyTimer.setInterval(kReplyDelayMs);
    connect(&m_replyTimer, &QTimer::timeout, this, &SerialPortAssistantWidget::showReply);

    // The loop's signals come from a pool thread: queued to this page's thread.
    connect(&m_cyclic, &CyclicSender::bytesSent, this, &SerialPortAssistantWidget::addSentBytes);
    // The end of a cyclic loop shows its reply the same way a single send does.
    connect(&m_cyclic, &CyclicSender::finished, this, [this] { m_replyTimer.start(); });

    loadCommandTable();
    buildReferenceTable();

    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, this,
            &SerialPortAssistantWidget::slot_display_recv_data);
    // Must run after buildForm, since it matches on_<object name>_<signal> slot names against the
    // children that exist now.
    QMetaObject::connectSlotsByName(this);
}

SerialPortAssistantWidget::~SerialPortAssistantWidget() {
    m_displayTimer.stop();
}

// ---- form ----

void SerialPortAssistantWidget::buildForm() {
    resize(kDesignedWidth, kDesignedHeight);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(5, 5, 5, 5);

    m_recvTabs = new QTabWidget(this);
    m_recvTabs->setObjectName("tabWidget_recv");
    m_recvEdit = new QTextEdit(m_recvTabs);
    m_recvEdit->setObjectName("text_edit_recv");
    m_recvEdit->setReadOnly(true);
    m_recvEdit->setLineWrapMode(QTextEdit::WidgetWidth);
    // The view only grows from code, so no undo history is kept for the appended blocks.
    m_recvEdit->setUndoRedoEnabled(false);
    m_recvTabs->addTab(m_recvEdit, tr("数据接收"));

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName("splitter");
    m_splitter->addWidget(m_recvTabs);
    // buildQuickPane sets m_quickTabs, which the constructor and showQuickPane rely on.
    m_splitter->addWidget(buildQuickPane());
    root->addWidget(m_splitter, 1);

    auto* counters = new QHBoxLayout;
    m_recvTotalLabel = new QLabel(recvTotalText(0), this);
    m_recvTotalLabel->setObjectName("label_recv_total_byte");
    m_sendTotalLabel = new QLabel(sendTotalText(0), this);
    m_sendTotalLabel->setObjectName("label_send_total_byte");
    counters->addWidget(m_recvTotalLabel);
    counters->addSpacing(30);
    counters->addWidget(m_sendTotalLabel);
    counters->addStretch(1);
    root->addLayout(counters);

    auto* bottom = new QHBoxLayout;
    // Stretch factors of 3:2:1:2 share the width of the bottom row.
    bottom->addWidget(buildSendEditor(), 3);
    bottom->addWidget(buildSendSettings(), 2);
    bottom->addWidget(buildReceiveSettings(), 1);
    bottom->addWidget(buildGenerator(), 2);
    root->addLayout(bottom);
}

QWidget* SerialPortAssistantWidget::buildQuickPane() {
    m_quickTabs = new QTabWidget(this);
    m_quickTabs->setObjectName("tabWidget_quick");

    auto* commandsPage = new QWidget(m_quickTabs);
    auto* commandsLayout = new QVBoxLayout(commandsPage);
    m_commandTable = new QTableWidget(commandsPage);
    m_commandTable->setObjectName("tableWidget_at");
    m_commandTable->verticalHeader()->setVisible(true);
    commandsLayout->addWidget(m_commandTable);
    auto* add = new QPushButton(tr("添加命令"), commandsPage);
    add->setObjectName("btn_add_at_command");
    commandsLayout->addWidget(add);
    m_quickTabs->addTab(commandsPage, tr("指令集"));

    m_historyEdit = new QTextEdit(m_quickTabs);
    m_historyEdit->setObjectName("textEdit_history_send");
    m_historyEdit->setReadOnly(true);
    m_historyEdit->setUndoRedoEnabled(false);
    m_quickTabs->addTab(m_historyEdit, tr("历史发送"));

    m_referenceTable = new QTableWidget(m_quickTabs);
    m_referenceTable->setObjectName("tableWidget_cmd_index");
    m_quickTabs->addTab(m_referenceTable, tr("命令索引表"));
    return m_quickTabs;
}

QWidget* SerialPortAssistantWidget::buildSendEditor() {
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("tabWidget_send");
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    m_sendEdit = new QTextEdit(page);
    m_sendEdit->setObjectName("text_edit_send");
    m_sendEdit->setAcceptRichText(false);
    layout->addWidget(m_sendEdit, 1);

    auto* buttons = new QHBoxLayout;
    // The object names of the two flat icon buttons tie them to the last and next history slots.
    auto arrow = [page](const char* name, const char* icon) {
        auto* button = new QPushButton(page);
        button->setObjectName(name);
        button->setIcon(QIcon(icon));
        button->setIconSize(QSize(20, 20));
        button->setFlat(true);
        return button;
    };
    buttons->addWidget(arrow("btn_last_history_send", kLastIcon));
    buttons->addWidget(arrow("btn_next_history_send", kNextIcon));
    buttons->addStretch(1);
    auto* send = new QPushButton(tr("发送"), page);
    send->setObjectName("btn_send_command");
    buttons->addWidget(send);
    layout->addLayout(buttons);
    tabs->addTab(page, tr("单条发送"));
    return tabs;
}

QWidget* SerialPortAssistantWidget::buildSendSettings() {
    m_sendSettings = new QGroupBox(tr("发送设置"), this);
    m_sendSettings->setObjectName("groupBox_send_set_customLayout");
    auto* grid = new QGridLayout(m_sendSettings);
    auto* ascii = new QRadioButton("ASCII", m_sendSettings);
    ascii->setObjectName("radioButton_send_set_ascii");
    ascii->setChecked(true);
    auto* hex = new QRadioButton("HEX", m_sendSettings);
    // This object name is what on_radioButton_sen_set_hex_clicked is matched against, so the two
    // must stay identical.
    hex->setObjectName("radioButton_sen_set_hex");
    grid->addWidget(ascii, 0, 0);
    grid->addWidget(hex, 0, 1);
    auto* autoEnter = new QCheckBox(tr("自动追加换行符"), m_sendSettings);
    autoEnter->setObjectName("checkBox_auto_enter");
    autoEnter->setChecked(true);
    grid->addWidget(autoEnter, 1, 0, 1, 2);
    auto* cyclic = new QCheckBox(tr("循环周期"), m_sendSettings);
    cyclic->setObjectName("checkBox_while");
    grid->addWidget(cyclic, 2, 0);
    m_periodEdit = new QLineEdit(m_sendSettings);
    m_periodEdit->setObjectName("lineEdit");
    m_periodEdit->setPlaceholderText(tr("单位：ms"));
    // The validator allows 0, which periodFromText turns into the default period.
    m_periodEdit->setValidator(new QIntValidator(0, 65535, m_periodEdit));
    grid->addWidget(m_periodEdit, 2, 1);

    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {{"btn_quick_command", QT_TR_NOOP("快捷指令")},
                   {"btn_parse_command", QT_TR_NOOP("解析指令")},
                   {"btn_check_cmd", QT_TR_NOOP("校验指令")},
                   {"btn_clear_send", QT_TR_NOOP("清空发送")}};
    // Four buttons in a 2x2 grid below the period row: i = 0..3 gives rows 3, 3, 4, 4 and columns
    // 0, 1, 0, 1.
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(tr(buttons[i].caption), m_sendSettings);
        button->setObjectName(buttons[i].name);
        grid->addWidget(button, 3 + i / 2, i % 2);
    }
    return m_sendSettings;
}

QWidget* SerialPortAssistantWidget::buildReceiveSettings() {
    auto* group = new QGroupBox(tr("接收设置"), this);
    group->setObjectName("groupBox_recv_set_customLayout");
    auto* grid = new QGridLayout(group);
    auto* ascii = new QRadioButton("ASCII", group);
    ascii->setObjectName("radioButton_recv_set_ascii");
    ascii->setChecked(true);
    auto* hex = new QRadioButton("HEX", group);
    hex->setObjectName("radioButton_recv_set_hex");
    grid->addWidget(ascii, 0, 0);
    grid->addWidget(hex, 0, 1);
    auto* showTime = new QCheckBox(tr("显示时间信息"), group);
    showTime->setObjectName("checkBox_show_time_msg");
    showTime->setChecked(true);
    grid->addWidget(showTime, 1, 0, 1, 2);
    auto* noShow = new QCheckBox(tr("接收数据不显示"), group);
    noShow->setObjectName("checkBox_no_show");
    grid->addWidget(noShow, 2, 0, 1, 2);
    // Kept as a member because the recording paths uncheck it again when recording cannot go on.
    m_saveData = new QCheckBox(tr("接收保存到文件"), group);
    m_saveData->setObjectName("checkBox_save_data");
    grid->addWidget(m_saveData, 3, 0, 1, 2);
    auto* clear = new QPushButton(tr("清空接收"), group);
    clear->setObjectName("btn_clear_recv");
    auto* reset = new QPushButton(tr("复位计数"), group);
    reset->setObjectName("btn_reset_recv_total_byte");
    grid->addWidget(clear, 4, 0);
    grid->addWidget(reset, 4, 1);
    return group;
}

QWidget* SerialPortAssistantWidget::buildGenerator() {
    auto* group = new QGroupBox(tr("命令生成器"), this);
    group->setObjectName("groupBox_command_customLayout");
    auto* grid = new QGridLayout(group);
    auto field = [group, grid](const char* name, const QString& caption, int row, int column) {
        grid->addWidget(new QLabel(caption, group), row, column * 2);
        auto* edit = new QLineEdit(group);
        edit->setObjectName(name);
        grid->addWidget(edit, row, column * 2 + 1);
        return edit;
    };
    m_idEdit = field("lineEdit_id", tr("ID:"), 0, 0);
    // The ID takes place 0; parameter i takes place i+1, giving row (i+1)/2 and column pair
    // (i+1)%2. So param1 sits at row 0 on the right, param2 at row 1 on the left, and param6 at
    // row 3 on the left, leaving row 4 for the buttons.
    for (int i = 0; i < 6; ++i) {
        const int place = i + 1;
        m_paramEdits[i] = field(qPrintable(QString("lineEdit_param%1").arg(i + 1)), tr("参数%1:").arg(i + 1),
                                place / 2, place % 2);
    }
    auto* generate = new QPushButton(tr("生成指令"), group);
    generate->setObjectName("btn_gen_command");
    auto* index = new QPushButton(tr("命令索引表"), group);
    index->setObjectName("btn_view_cmd_index");
    grid->addWidget(generate, 4, 0, 1, 2);
    grid->addWidget(index, 4, 2, 1, 2);
    return group;
}

void SerialPortAssistantWidget::resizeEvent(QResizeEvent* event) {
    m_scaler->rescale();
    QWidget::resizeEvent(event);
    // The scaler moved laid-out children along with everything else; their layouts place
    // them again at the next pass.
    for (QLayout* layout : findChildren<QLayout*>())
        layout->invalidate();
}

// ---- command table ----

void SerialPortAssistantWidget::setCommandTableTitles() {
    // Called again after every clear(), which also drops the header labels.
    m_commandTable->setColumnCount(5);
    m_commandTable->setHorizontalHeaderLabels(
        {tr("命令"), tr("说明"), tr("操作1"), tr("操作2"), tr("操作3")});
}

void SerialPortAssistantWidget::loadCommandTable() {
    // The row count follows the file's array length, which can exceed the commands the store kept;
    // rows beyond those stay empty.
    const int rows = m_commands.load();
    m_commandTable->setRowCount(rows);
    setCommandTableTitles();
    fillCommandRows();
}

void SerialPortAssistantWidget::fillCommandRows() {
    const QStringList& commands = m_commands.commands();
    for (int i = 0; i < commands.size(); ++i) {
        const QString description = m_commands.descriptions().value(i);
        // The placeholder is shown in the table only; the store keeps the empty description.
        fillCommandRow(i, commands[i], description.isEmpty() ? tr("暂无介绍") : description);
    }
    // m_commandRows is the row a newly added command goes to.
    m_commandRows = commands.size();
}

void SerialPortAssistantWidget::fillCommandRow(int row, const QString& command, const QString& description) {
    for (const auto& cell :
         {std::make_pair(kCommandColumn, command), std::make_pair(kDescriptionColumn, description)}) {
        auto* item = new QTableWidgetItem(cell.second);
        // Cells start read-only; the edit button switches that through setRowEditable.
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        m_commandTable->setItem(row, cell.first, item);
    }
    const struct {
        int column;
        const char* caption;
        QList<QPushButton*>& list;
        void (SerialPortAssistantWidget::*slot)();
    } buttons[] = {
        {kSelectColumn, QT_TR_NOOP("选择"), m_selectButtons,
         &SerialPortAssistantWidget::slot_select_at_commadn_table_item},
        {kEditColumn, QT_TR_NOOP("编辑"), m_editButtons,
         &SerialPortAssistantWidget::slot_modify_at_command_table_item},
        {kDeleteColumn, QT_TR_NOOP("删除"), m_deleteButtons,
         &SerialPortAssistantWidget::slot_delete_at_command_table_item},
    };
    for (const auto& place : buttons) {
        auto* button = new QPushButton(tr(place.caption));
        button->setStyleSheet(kTableButtonStyle);
        // The three slots are shared by every row, so the row travels on the button and is read
        // back from sender().
        button->setProperty("index", row);
        connect(button, &QPushButton::clicked, this, place.slot);
        m_commandTable->setCellWidget(row, place.column, button);
        // A button at an existing row replaces its list entry; otherwise the list grows, so after
        // the delete slot empties the lists they are rebuilt in row order.
        if (row < place.list.size())
            place.list[row] = button;
        else
            place.list.append(button);
    }
}

void SerialPortAssistantWidget::setRowEditable(int row, bool editable) {
    for (int column : {kCommandColumn, kDescriptionColumn}) {
        QTableWidgetItem* item = m_commandTable->item(row, column);
        // Rows without items, such as the empty rows left by load, are skipped.
        if (item)
            item->setFlags(editable ? item->flags() | Qt::ItemIsEditable
                                    : item->flags() & ~Qt::ItemIsEditable);
    }
}

void SerialPortAssistantWidget::on_btn_add_at_command_clicked() {
    SerialCustomDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString command = dialog.command();
    if (command.isEmpty()) {
        UserPrompts::warning(this, tr("警告"), tr("AT指令不能为空"));
        return;
    }
    // Unlike the display-only placeholder in fillCommandRows, this placeholder is saved to the
    // file.
    const QString description = dialog.description().isEmpty() ? tr("暂无描述") : dialog.description();
    m_commands.add(command, description);
    // The new row goes right after the last filled row, matching the index at which the store
    // appended the command.
    m_commandTable->insertRow(m_commandRows);
    fillCommandRow(m_commandRows, command, description);
    ++m_commandRows;
    m_commandTable->scrollToBottom();
}

void SerialPortAssistantWidget::slot_select_at_commadn_table_item() {
    // The row comes from the button's index property, set in fillCommandRow.
    const int row = sender()->property("index").toInt();
    const QTableWidgetItem* item = m_commandTable->item(row, kCommandColumn);
    if (!item)
        return;
    m_sendEdit->clear();
    m_sendEdit->setPlainText(item->text());
}

void SerialPortAssistantWidget::slot_modify_at_command_table_item() {
    auto* button = qobject_cast<QPushButton*>(sender());
    const int row = button->property("index").toInt();
    // The button's caption holds the state: the edit caption while the row is locked, and the
    // other caption while the row is editable.
    if (button->text() == tr("编辑")) {
        LOG_DEBUG() << "编辑";
        button->setText(tr("完成"));
        setRowEditable(row, true);
        return;
    }
    // What is saved is read from the edited cells, not from the store.
    const QString command = m_commandTable->item(row, kCommandColumn)->text();
    if (command.isEmpty()) {
        UserPrompts::warning(this, tr("警告"), tr("AT指令不能为空"));
        return;
    }
    QTableWidgetItem* description = m_commandTable->item(row, kDescriptionColumn);
    // An emptied description gets the placeholder in the cell before it is saved.
    if (description->text().isEmpty())
        description->setText(tr("暂无描述"));
    // update rewrites the whole file from the in-memory lists.
    m_commands.update(row, command, description->text());
    LOG_DEBUG() << "完成";
    button->setText(tr("编辑"));
    setRowEditable(row, false);
}

void SerialPortAssistantWidget::slot_delete_at_command_table_item() {
    LOG_DEBUG() << "删除";
    const int row = sender()->property("index").toInt();
    m_commands.remove(row);
    // clear() drops the items and header labels, so the titles are set again and every row is
    // refilled, giving each remaining button its new row in the index property.
    m_commandTable->clear();
    setCommandTableTitles();
    m_commandTable->setRowCount(m_commands.commands().size());
    // Emptied so that fillCommandRow appends to them in row order again.
    m_selectButtons.clear();
    m_editButtons.clear();
    m_deleteButtons.clear();
    fillCommandRows();
}

// ---- reference table ----

void SerialPortAssistantWidget::buildReferenceTable() {
    const QStringList titles = {tr("命令ID"), tr("参数1"), tr("参数3"), tr("功能描述")};
    // The first data row repeats the titles, so they appear both in the header and as row 0.
    const QList<QStringList> rows = {
        titles,
        {"1", "0", "0", tr("触发获取一次系统状态数据")},
        {"2", "0", "0", tr("触发获取一次AHRS数据")},
        {"3", "<mode>", "0",
         tr("设置输出模式：\nMode=1,数据流输出AHRS\nMode=100,禁止数据流模式，进入COMMAD模式")},
        {"5", "0", "0", tr("保存当前参数到FLASH")},
        {"6", "<value>", "0",
         tr("读取参数，value为要读取的参数索引,\n例如需读取串口输出波特率,则设置value=3;\n读取AHRS输出频率("
            "ODR),"
            "则设置value=21;\n读取内部波特率配置，则设置value=31")},
        {"9", "0", "0", tr("执行软件重启")},
        {"14", "<value>", "3",
         joined({QT_TR_NOOP("设置串口输出波特率，单位bps，value的有效值为：\n"),
                 QT_TR_NOOP("115200，230400，460800，921600，1500000\n"),
                 QT_TR_NOOP("value为其他值时,默认采用115200bps\n"),
                 QT_TR_NOOP("设置波特率参数后，需要重启才能生效。\n"),
                 QT_TR_NOOP("不断电的设置流程：设置波特率，保存参数到flash，执行软件复位")})},
        {"14", "<value>", "21",
         joined({QT_TR_NOOP("设置周期性AHRS数据输出频率，单位Hz，value的有效值为：\n"),
                 QT_TR_NOOP("1，10，50，100，200，400\n"), QT_TR_NOOP("value为其他值时，默认采用100Hz\n"),
                 QT_TR_NOOP("设置200Hz及以上输出频率，需要将波特率相应提高到115200以\n"),
                 QT_TR_NOOP("上，满足宽带需求")})},
        {"14", "<value>", "31",
         joined({QT_TR_NOOP("内部滤波器配置，定义同SPI加速度计和陀螺仪滤波配\n"),
                 QT_TR_NOOP("置，默认0xBB，即47Hz")})},
    };
    m_referenceTable->setRowCount(rows.size());
    // Each row needs as many entries as there are titles, because cells are read as rows[r][c] for
    // every c below titles.size().
    m_referenceTable->setColumnCount(titles.size());
    m_referenceTable->setHorizontalHeaderLabels(titles);
    m_referenceTable->verticalHeader()->setVisible(false);
    m_referenceTable->horizontalHeader()->setVisible(true);
    m_referenceTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < titles.size(); ++c)
            m_referenceTable->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    }
    m_referenceTable->resizeColumnsToContents();
    m_referenceTable->resizeRowsToContents();
}

void SerialPortAssistantWidget::showQuickPane(bool& paneHidden, int tab) {
    // paneHidden is the flag of the button that was pressed: the pane opens when that flag says
    // hidden and closes otherwise.
    if (!paneHidden) {
        m_splitter->setSizes({m_recvTabs->width(), 0});
        // Closing sets both flags, so either button opens the pane next time.
        m_quickPaneHidden = true;
        m_indexPaneHidden = true;
        return;
    }
    const int width = m_recvTabs->width();
    // Splits the receive tabs' current width 4:3 in whole sevenths; e.g. a width of 703 gives 400
    // and 300.
    m_splitter->setSizes({width / 7 * 4, width / 7 * 3});
    paneHidden = false;
    // Only the pressed button's flag is cleared. Pressing the other button while the pane is open
    // therefore keeps it open on the other tab, and once both flags are clear either button closes
    // it.
    m_quickTabs->setCurrentIndex(tab);
}

void SerialPortAssistantWidget::on_btn_quick_command_clicked() {
    showQuickPane(m_quickPaneHidden, kCommandTab);
}

void SerialPortAssistantWidget::on_btn_view_cmd_index_clicked() {
    showQuickPane(m_indexPaneHidden, kReferenceTab);
}

// ---- sending ----

void SerialPortAssistantWidget::on_btn_send_command_clicked() {
    const QString text = m_sendEdit->toPlainText();
    if (text.isEmpty()) {
        UserPrompts::warning(this, tr("警告"), tr("请输入命令"));
        return;
    }
    // A single send is refused while the cyclic loop runs.
    if (m_cyclic.isRunning()) {
        UserPrompts::warning(this, tr("警告"), tr("正在循环发送命令中，请取消勾选之后再发送"));
        return;
    }
    if (SendDataHandleManager::instance()->upgradeRunning()) {
        UserPrompts::warning(this, tr("警告"), tr("固件正在升级当中，升级结束后再发送"));
        return;
    }
    // The line end is added before hex parsing, and hexBytes drops CR and LF, so in HEX mode it
    // adds no bytes.
    const QString cmd = m_autoCrlf ? sendtext::withLineEnd(text) : text;
    // Bytes not yet shown are dropped, so a later showReply prints only what arrives after this
    // send.
    m_receive.clearPending();

    QByteArray bytes;
    if (m_sendHex) {
        const sendtext::HexBytes hex = sendtext::hexBytes(cmd);
        if (!hex.ok) {
            LOG_DEBUG() << "非法的十六进制字符串：" + hex.cleaned;
            UserPrompts::critical(this, tr("错误"), tr("非法的十六进制字符串"));
            return;
        }
        bytes = hex.bytes;
    } else {
        // ASCII mode sends one byte per character of the Latin-1 conversion.
        bytes = cmd.toLatin1();
    }
    // In HEX mode the typed text, so that sending the entry again gives the same bytes.
    const QString entry = m_sendHex ? text : QString::fromLatin1(bytes);
    const QString prefix =
        sendtext::blockPrefix(QDateTime::currentDateTime(), QStringLiteral("Send"), m_sendHex);

    // The cyclic path records history at once, but sent bytes are counted only as the loop reports
    // them, and nothing is echoed to the receive view.
    if (m_cyclic.isEnabled()) {
        appendHistory(prefix, entry);
        m_cyclic.start(bytes, CyclicSender::periodFromText(m_periodEdit->text()));
        return;
    }
    SerialPortManager::instance()->sendBytes(bytes);
    // Restarts the reply delay, so showReply fires kReplyDelayMs after this send.
    m_replyTimer.start();
    addSentBytes(quint32(bytes.size()));
    appendHistory(prefix, entry);
    // The send is echoed into the receive view in the mode it was sent in, as hex pairs for HEX.
    appendPlain(m_recvEdit, prefix + "\n" + sendtext::shownText(bytes, m_sendHex));
}

void SerialPortAssistantWidget::appendHistory(const QString& prefix, const QString& entry) {
    appendPlain(m_historyEdit, prefix + entry);
    // The view shows the prefix joined to the entry, while m_history keeps only the entry, which
    // the history buttons put back in the editor.
    m_history.append(entry);
}

void SerialPortAssistantWidget::addSentBytes(quint32 count) {
    // Runs on the page's thread both for single sends and for the loop's queued reports.
    m_sentTotal += count;
    m_sendTotalLabel->setText(sendTotalText(m_sentTotal));
}

void SerialPortAssistantWidget::on_btn_last_history_send_clicked() {
    if (m_history.isEmpty())
        return;
    m_sendEdit->setPlainText(m_history.stepBack());
}

void SerialPortAssistantWidget::on_btn_next_history_send_clicked() {
    if (m_history.isEmpty())
        return;
    m_sendEdit->setPlainText(m_history.stepForward());
}

void SerialPortAssistantWidget::on_btn_clear_send_clicked() {
    m_sendEdit->clear();
}

// ---- receiving ----

void SerialPortAssistantWidget::slot_display_recv_data(int id, QVariant var1, QVariant var2) {
    // A recording failure is handled before the isActive check, so it takes effect whatever
    // isActive returns.
    if (id == PageMessage::RecordingFailed && var1.toInt() == WorkerMessage::AssistantRecording) {
        // The worker has stopped writing; the page shows recording as off and says why.
        SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Assistant) = false;
        m_saveData->setChecked(false);
        UserPrompts::warning(this, tr("警告"), var2.toString());
        return;
    }
    // Received bytes are kept only while isActive() holds; any others are dropped, not queued.
    if (id != PageMessage::ReceivedBytes || !isActive())
        return;
    m_receive.append(var1.toByteArray());
}

void SerialPortAssistantWidget::showReceivedBlock() {
    // While the view is hidden, bytes stay pending, so showReply can print everything received
    // since the last send cleared the buffer.
    if (m_receive.pending().isEmpty() || m_hideRecv)
        return;
    const ReceiveBuffer::Block block =
        m_receive.takeBlock(m_recvHex, m_showTime, QDateTime::currentDateTime());
    appendPlain(m_recvEdit, block.text);
    // On the 301st block since the last reset the view is emptied, which bounds its size.
    if (block.clearView)
        m_recvEdit->clear();
    m_recvTotalLabel->setText(recvTotalText(m_receive.total()));
}

void SerialPortAssistantWidget::showReply() {
    // Shown continuously, the reply is already on its way through the display timer.
    if (!m_hideRecv)
        return;
    // The widget's own cursor is moved to the end, and the text is inserted through the copy. The
    // reply is shown as UTF-8 text whatever the HEX setting, with no time prefix.
    QTextCursor cursor = m_recvEdit->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_recvEdit->setTextCursor(cursor);
    cursor.insertText(sendtext::utf8Text(m_receive.pending()));
}

void SerialPortAssistantWidget::on_btn_clear_recv_clicked() {
    m_recvEdit->clear();
    // Block counting restarts, so the next automatic clear is kMaxBlocks blocks away.
    m_receive.resetBlockCount();
}

void SerialPortAssistantWidget::on_btn_reset_recv_total_byte_clicked() {
    // Only the receive count is reset; m_sentTotal is left unchanged.
    m_receive.resetTotal();
    m_recvTotalLabel->setText(recvTotalText(0));
}

// ---- modes ----

void SerialPortAssistantWidget::on_radioButton_send_set_ascii_clicked(bool checked) {
    // Only the checked state sets the mode.
    if (checked)
        m_sendHex = false;
}

void SerialPortAssistantWidget::on_radioButton_sen_set_hex_clicked(bool checked) {
    if (checked)
        m_sendHex = true;
}

void SerialPortAssistantWidget::on_radioButton_recv_set_ascii_clicked(bool checked) {
    if (checked)
        m_recvHex = false;
}

void SerialPortAssistantWidget::on_radioButton_recv_set_hex_clicked(bool checked) {
    if (checked)
        m_recvHex = true;
}

void SerialPortAssistantWidget::on_checkBox_show_time_msg_clicked(bool checked) {
    m_showTime = checked;
}

void SerialPortAssistantWidget::on_checkBox_while_clicked(bool checked) {
    // Unchecking lets a running loop finish its current wait and end; checking only allows the
    // next send to start a loop.
    m_cyclic.setEnabled(checked);
}

void SerialPortAssistantWidget::on_checkBox_no_show_clicked(bool checked) {
    m_hideRecv = checked;
}

void SerialPortAssistantWidget::on_checkBox_auto_enter_clicked(bool checked) {
    m_autoCrlf = checked;
}

void SerialPortAssistantWidget::on_tabWidget_send_currentChanged(int index) {
    // The send settings apply only on the single-send tab, which is the only tab buildSendEditor
    // adds.
    m_sendSettings->setEnabled(index == kSingleSendTab);
}

// ---- long commands ----

void SerialPortAssistantWidget::on_btn_gen_command_clicked() {
    // Empty fields are filled with 0 in place, so the form shows the values the frame was built
    // from.
    for (QLineEdit* field : {m_idEdit, m_paramEdits[0], m_paramEdits[1], m_paramEdits[2], m_paramEdits[3],
                             m_paramEdits[4], m_paramEdits[5]}) {
        if (field->text().isEmpty())
            field->setText("0");
    }
    m_sendEdit->clear();
    // The ID and p3 to p6 are read as integers and cast, p1 and p2 as floats; text that does not
    // parse gives 0.
    const QByteArray frame = frames::buildLongCommand(
        quint16(m_idEdit->text().toInt()), m_paramEdits[0]->text().toFloat(),
        m_paramEdits[1]->text().toFloat(), quint32(m_paramEdits[2]->text().toInt()),
        quint32(m_paramEdits[3]->text().toInt()), quint32(m_paramEdits[4]->text().toInt()),
        quint32(m_paramEdits[5]->text().toInt()));
    // Written as comma-separated hex pairs, a form hexBytes accepts, so HEX mode can send it as it
    // stands.
    m_sendEdit->setPlainText(hexPairsText(frame, ','));
}

void SerialPortAssistantWidget::on_btn_parse_command_clicked() {
    const QString text = m_sendEdit->toPlainText();
    if (text.isEmpty()) {
        UserPrompts::warning(this, tr("警告"), tr("解析内容不能为空"));
        return;
    }
    const LongCommandFields fields = parseLongCommandText(text);
    m_idEdit->setText(QString::number(fields.id));
    // The two float parameters are shown with five decimals.
    m_paramEdits[0]->setText(QString::number(double(fields.params.p1), 'f', 5));
    m_paramEdits[1]->setText(QString::number(double(fields.params.p2), 'f', 5));
    m_paramEdits[2]->setText(QString::number(fields.params.p3));
    m_paramEdits[3]->setText(QString::number(fields.params.p4));
    m_paramEdits[4]->setText(QString::number(fields.params.p5));
    m_paramEdits[5]->setText(QString::number(fields.params.p6));
}

void SerialPortAssistantWidget::on_btn_check_cmd_clicked() {
    const LongCommandCheck check = checkLongCommandText(m_sendEdit->toPlainText());
    check.log();
    // The outcomes fall into three levels: information on a pass, a warning for empty, unknown or
    // too few parts, and an error for the rest.
    switch (check.outcome) {
    case LongCommandCheck::Passed:
        UserPrompts::information(this, tr("提示"), check.userText());
        break;
    case LongCommandCheck::Empty:
    case LongCommandCheck::UnknownCharacters:
    case LongCommandCheck::TooFewParts:
        UserPrompts::warning(this, tr("警告"), check.userText());
        break;
    case LongCommandCheck::TooShort:
    case LongCommandCheck::Failed:
    case LongCommandCheck::TooFewBytes:
        UserPrompts::critical(this, tr("错误"), check.userText());
        break;
    }
}

// ---- recording ----

void SerialPortAssistantWidget::on_checkBox_save_data_clicked(bool) {
    // Recording needs data to have been seen on the served link; otherwise the box is unchecked
    // again.
    if (!SerialPortManager::instance()->servedLink()->dataSeen) {
        m_saveData->setChecked(false);
        UserPrompts::critical(this, tr("错误"), tr("未成功连接设备"));
        return;
    }
    // The click toggles by state: an active recording is switched off, and the worker is told with
    // a null path value.
    if (SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Assistant)) {
        SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Assistant) = false;
        Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::AssistantRecording,
                                                                         QVariant(), QVariant());
        return;
    }
    // The proposed name is the serial number, an underscore, and the time formatted as
    // yyyy-MM-dd_HH-mm-ss, which has no colons.
    const QString proposed = SerialPortManager::instance()->servedLink()->serialNumber() + "_" +
                             QDateTime::currentDateTime().toString("yyyy-MM-dd_HH-mm-ss");
    const QString path =
        UserPrompts::current().saveFileName(this, tr("保存二进制数据"), proposed, tr("数据格式 (*.dat)"));
    // A cancelled file dialog leaves recording off.
    if (path.isEmpty()) {
        m_saveData->setChecked(false);
        return;
    }
    // The flag is set before the worker is told; a failure comes back as RecordingFailed and is
    // handled in slot_display_recv_data.
    SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Assistant) = true;
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::AssistantRecording, path,
                                                                     QVariant());
}
