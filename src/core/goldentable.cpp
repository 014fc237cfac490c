#include "goldentable.h"

#include "parameterfile.h"
#include "parameternames.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextCodec>
#include <cmath>

namespace {

constexpr quint32 kCrcIndex = parameternames::kTableSize - 1;

bool looksLikeExport(const QString& text) {
    static const QRegularExpression exportLine(QStringLiteral("^\\s*\\d+\\s*,"));
    for (const QString& line : text.split('\n')) {
        if (!line.trimmed().isEmpty())
            return exportLine.match(line).hasMatch();
    }
    return false;
}

} // namespace

double GoldenTable::halfUnitOfLastDigit(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d+))?$"));
    const QRegularExpressionMatch match = number.match(text.trimmed());
    if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty()))
        return 0;
    const int exponent = match.captured(3).toInt();
    return 0.5 * std::pow(10.0, exponent - match.captured(2).size());
}

std::optional<GoldenTable> GoldenTable::parse(const QByteArray& bytes, QString* error) {
    const QString text = QTextCodec::codecForName("GBK")->toUnicode(bytes);
    return looksLikeExport(text) ? parseExport(text, error) : parseNamed(bytes, error);
}

std::optional<GoldenTable> GoldenTable::read(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("GoldenTable", "无法读取 %1：%2").arg(path, file.errorString());
        return std::nullopt;
    }
    return parse(file.readAll(), error);
}

GoldenTable GoldenTable::fromValues(const QMap<quint32, float>& values) {
    GoldenTable table;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key() < kCrcIndex)
            table.m_entries.insert(it.key(), {it.value(), 0});
    }
    return table;
}

QMap<quint32, float> GoldenTable::values() const {
    QMap<quint32, float> values;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        values.insert(it.key(), it.value().value);
    return values;
}

std::optional<GoldenTable> GoldenTable::parseExport(const QString& text, QString* error) {
    GoldenTable table;
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(',');
        bool indexOk = false;
        bool valueOk = false;
        const uint index = fields.value(0).trimmed().toUInt(&indexOk);
        const QString valueText = fields.value(1).trimmed();
        const float value = valueText.toFloat(&valueOk);
        // The CRC entry may hold any bit pattern; it is not the file's to give.
        if (fields.size() == 2 && indexOk && index == kCrcIndex)
            continue;
        if (fields.size() != 2 || !indexOk || !valueOk || index >= kCrcIndex) {
            *error = QCoreApplication::translate("GoldenTable", "第%1行：应为“序号,数值”，序号从 0 到 126")
                         .arg(i + 1);
            return std::nullopt;
        }
        table.m_entries.insert(index, {value, halfUnitOfLastDigit(valueText)});
    }
    if (table.isEmpty()) {
        *error = QCoreApplication::translate("GoldenTable", "文件中没有参数");
        return std::nullopt;
    }
    return table;
}

std::optional<GoldenTable> GoldenTable::parseNamed(const QByteArray& bytes, QString* error) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    GoldenTable table;
    const QMap<QString, parameterfile::NamedValue> named = parameterfile::parseNamedEntries(buffer);
    for (auto it = named.cbegin(); it != named.cend(); ++it) {
        const int index = parameternames::indexOfFileName(it.key());
        if (index >= 0 && quint32(index) < kCrcIndex)
            table.m_entries.insert(quint32(index), {it.value().value, halfUnitOfLastDigit(it.value().text)});
    }
    if (table.isEmpty()) {
        *error = QCoreApplication::translate("GoldenTable", "配置文件格式不正确");
        return std::nullopt;
    }
    return table;
}
