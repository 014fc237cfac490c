#include "allparameterwidget.h"

#include "core/appstate.h"
#include "core/commonfunctions.h"
#include "core/log.h"
#include "core/parameternames.h"
#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "widgets/layoutscaler.h"
#include "widgets/userprompts.h"

#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

constexpr int kDesignedWidth = 989;
constexpr int kDesignedHeight = 646;
constexpr int kNameColumn = 0;
constexpr int kValueColumn = 1;
constexpr int kCommentColumn = 2;
// The events of the table transfer are this page's only while it is the one shown.
const QString kPageTitle = QStringLiteral("参数表");

} // namespace

AllParameterWidget::AllParameterWidget(QWidget* parent) : QWidget(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(ParamTableRequest::kTimeoutMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_request.timeOut();
        showStatus();
    });
    buildForm();
    fillNamesAndComments();
    QMetaObject::connectSlotsByName(this);
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, this,
            &AllParameterWidget::slot_display_param_table_value);
    m_scaler = std::make_unique<LayoutScaler>(this, width(), height());
    m_scaler->setKindMask(LayoutScaler::AllKinds);
    m_scaler->registerWidget(m_table);
    m_scaler->record();
}

AllParameterWidget::~AllParameterWidget() = default;

void AllParameterWidget::buildForm() {
    resize(kDesignedWidth, kDesignedHeight);

    auto* title = new QLabel(tr("用户参数表"), this);
    title->setObjectName("label_20");
    title->setGeometry(30, 15, 200, 30);
    QFont titleFont = title->font();
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    title->setFont(titleFont);

    m_table = new QTableWidget(kRowCount, 3, this);
    m_table->setObjectName("tableWidget");
    m_table->setGeometry(30, 50, 760, 570);
    m_table->setHorizontalHeaderLabels({tr("参数名        "), tr("参数     "), tr("注释      ")});
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(kNameColumn, 200);
    m_table->setColumnWidth(kValueColumn, 200);

    const struct {
        const char* objectName;
        const char* text;
        int y;
    } buttons[] = {
        {"get_normal_param", "刷新参数", 60},
        {"set_normal_param", "设置参数", 110},
        {"set_normal_param_default", "恢复默认", 160},
        {"btn_export_csv", "导出CSV", 210},
    };
    for (const auto& spec : buttons) {
        auto* button = new QPushButton(tr(spec.text), this);
        button->setObjectName(spec.objectName);
        button->setGeometry(820, spec.y, 140, 36);
    }

    m_status = new QLabel(m_request.status(), this);
    m_status->setObjectName("label_inner_param_transfer_status_2");
    m_status->setGeometry(820, 270, 160, 120);
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void AllParameterWidget::fillNamesAndComments() {
    for (int row = 0; row < parameternames::kTableSize; ++row) {
        const parameternames::TableRowText text = parameternames::tableRowText(row);
        // Names and comments describe the module's table; only the values are the user's to edit.
        for (const auto& [column, cell] :
             {std::pair{kNameColumn, text.name}, {kCommentColumn, text.comment}}) {
            auto* item = new QTableWidgetItem(cell);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_table->setItem(row, column, item);
        }
        m_table->setItem(row, kValueColumn, new QTableWidgetItem());
    }
}

void AllParameterWidget::resizeEvent(QResizeEvent* event) {
    m_scaler->rescale();
    QWidget::resizeEvent(event);
}

bool AllParameterWidget::refused(ParamTableRequest::Refusal refusal) {
    switch (refusal) {
    case ParamTableRequest::Refusal::None:
        return false;
    case ParamTableRequest::Refusal::NotConnected:
        UserPrompts::critical(this, tr("错误"), tr("未成功连接设备"));
        break;
    case ParamTableRequest::Refusal::Busy:
        UserPrompts::warning(this, tr("警告"), tr("当前请求未完成，不能进行其他操作"));
        break;
    case ParamTableRequest::Refusal::TableNotLoaded:
        UserPrompts::warning(this, tr("警告"), tr("请先刷新参数"));
        break;
    }
    return true;
}

void AllParameterWidget::showStatus() {
    m_status->setText(m_request.status());
}

void AllParameterWidget::setValueTexts(const QStringList& texts) {
    for (int row = 0; row < texts.size(); ++row)
        m_table->item(row, kValueColumn)->setText(texts[row]);
}

QStringList AllParameterWidget::valueTexts() const {
    QStringList texts;
    for (int row = 0; row < parameternames::kTableSize; ++row)
        texts << m_table->item(row, kValueColumn)->text();
    return texts;
}

void AllParameterWidget::on_get_normal_param_clicked() {
    if (refused(ParamTableRequest::checkCanRequest()))
        return;
    m_request.beginRead();
    for (int row = 0; row < parameternames::kTableSize; ++row)
        m_table->item(row, kValueColumn)->setText(QStringLiteral("N/A"));
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(
        WorkerMessage::ParamTable, QVariant::fromValue(ReadParamTable), QString());
}

void AllParameterWidget::on_set_normal_param_clicked() {
    if (refused(ParamTableRequest::checkCanRequest()) || refused(m_request.beginWrite()))
        return;
    showStatus();
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(
        WorkerMessage::ParamTable, QVariant::fromValue(WriteParamTable),
        QVariant::fromValue(ParamTableRequest::tableToWrite(valueTexts())));
}

void AllParameterWidget::on_set_normal_param_default_clicked() {
    if (refused(ParamTableRequest::checkCanRequest()))
        return;
    m_request.beginRestore();
    const QMessageBox::StandardButton answer =
        UserPrompts::current().showMessage(this, QMessageBox::Warning, tr("警告"), tr("确定恢复默认参数吗？"),
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::No) {
        LOG_INFO() << "确定恢复默认参数";
        Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(
            WorkerMessage::ParamTable, QVariant::fromValue(SendCommand15Twice), QVariant());
        m_request.restoreSent();
        showStatus();
    }
    m_request.endRestore();
}

void AllParameterWidget::slot_display_param_table_value(int id, QVariant var1, QVariant var2) {
    if (id != PageMessage::TableRead && id != PageMessage::TableWrite)
        return;
    if (g_currentToolTitle.get() != kPageTitle)
        return;
    const std::optional<QMap<quint32, float>> table = m_request.takeEvent(id, var1.toInt(), var2);
    if (table)
        setValueTexts(ParamTableRequest::valueTexts(*table));
    showStatus();
}

void AllParameterWidget::on_btn_export_csv_clicked() {
    const QString directory = UserPrompts::current().existingDirectory(this, tr("选择保存路径"), QString());
    // A cancelled chooser exports nothing.
    if (directory.isEmpty())
        return;
    const QString name = QDateTime::currentDateTime().toString("yyyy-MM-dd-hh-mm-ss") + tr("-参数表.csv");
    QList<QStringList> rows;
    for (int row = 0; row < parameternames::kTableSize; ++row) {
        QStringList cells;
        for (int column : {kNameColumn, kValueColumn, kCommentColumn})
            cells << m_table->item(row, column)->text();
        rows << cells;
    }
    QFile file(directory + "/" + name);
    bool written = CommonFunctions::writeCsvRows(file, rows);
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    if (written)
        UserPrompts::information(this, tr("提示"), tr("文件导出成功"));
    else
        UserPrompts::critical(this, tr("提示"), tr("文件导出失败,请检查保存路径"));
}
