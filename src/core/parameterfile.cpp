#include "parameterfile.h"

#include "log.h"
#include "parameternames.h"

#include <QFile>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>
#include <cmath>
#include <functional>

namespace parameterfile {

namespace {
// From this index on the table holds filter coefficients, which need their decimals.
constexpr quint32 kFirstFractionalIndex = 87;
} // namespace

QMap<QString, NamedValue> parseNamedEntries(QIODevice& device) {
    QMap<QString, NamedValue> values;
    QTextStream in(&device);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(':');
        if (parts.size() != 2) {
            LOG_DEBUG() << "Invalid line format.解析配置文件错误";
            break;
        }
        const QString name = parts[0].simplified();
        const QString text = parts[1].trimmed();
        bool ok = false;
        const float value = text.toFloat(&ok);
        if (!ok) {
            LOG_DEBUG() << "Failed to convert one or more fields to integer.";
            continue;
        }
        LOG_DEBUG() << "name:" << name;
        LOG_DEBUG() << "Cannon Type:" << value;
        values.insert(name, {value, text});
    }
    return values;
}

QMap<QString, float> parseNamedValues(QIODevice& device) {
    QMap<QString, float> values;
    const QMap<QString, NamedValue> entries = parseNamedEntries(device);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        values.insert(it.key(), it.value().value);
    return values;
}

QMap<QString, float> readNamedValues(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        LOG_DEBUG() << "Failed to open file:" << file.errorString();
        return {};
    }
    return parseNamedValues(file);
}

namespace {

QByteArray exportLines(const QMap<quint32, float>& table,
                       const std::function<QString(quint32, float)>& format) {
    QString text;
    for (quint32 index = 0; index < quint32(parameternames::kTableSize); ++index)
        text += QString::number(index) + ',' + format(index, table.value(index, 0.0f)) + '\n';
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

bool replaceFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

QByteArray tableExport(const QMap<quint32, float>& table) {
    return exportLines(table, [](quint32 index, float value) {
        return QString::number(double(value), 'f', index < kFirstFractionalIndex ? 0 : 5);
    });
}

bool writeTableExport(const QString& path, const QMap<quint32, float>& table) {
    return replaceFile(path, tableExport(table));
}

QByteArray fullPrecisionExport(const QMap<quint32, float>& table) {
    return exportLines(table, [](quint32, float value) {
        // The number formatter drops the sign of a negative zero, which is another bit pattern.
        if (value == 0 && std::signbit(value))
            return QStringLiteral("-0");
        return QString::number(double(value), 'g', 9);
    });
}

bool writeFullPrecisionExport(const QString& path, const QMap<quint32, float>& table) {
    return replaceFile(path, fullPrecisionExport(table));
}

} // namespace parameterfile
