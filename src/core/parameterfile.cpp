#include "parameterfile.h"

#include "log.h"
#include "parameternames.h"

#include <QFile>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>

namespace parameterfile {

namespace {
// From this index on the table holds filter coefficients, which need their decimals.
constexpr quint32 kFirstFractionalIndex = 87;
} // namespace

QMap<QString, float> parseNamedValues(QIODevice& device) {
    QMap<QString, float> values;
    QTextStream in(&device);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(':');
        if (parts.size() != 2) {
            LOG_DEBUG() << "Invalid line format.解析配置文件错误";
            break;
        }
        const QString name = parts[0].simplified();
        bool ok = false;
        const float value = parts[1].trimmed().toFloat(&ok);
        if (!ok) {
            LOG_DEBUG() << "Failed to convert one or more fields to integer.";
            continue;
        }
        LOG_DEBUG() << "name:" << name;
        LOG_DEBUG() << "Cannon Type:" << value;
        values.insert(name, value);
    }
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

QByteArray tableExport(const QMap<quint32, float>& table) {
    QString text;
    for (quint32 index = 0; index < quint32(parameternames::kTableSize); ++index) {
        const int decimals = index < kFirstFractionalIndex ? 0 : 5;
        text += QString::number(index) + ',' +
                QString::number(double(table.value(index, 0.0f)), 'f', decimals) + '\n';
    }
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

bool writeTableExport(const QString& path, const QMap<quint32, float>& table) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = tableExport(table);
    return file.write(bytes) == bytes.size() && file.commit();
}

} // namespace parameterfile
