/*
 * Reads a station recipe from JSON and checks every field, collecting all problems instead of
 * stopping at the first. Fields wraps one JSON object with its dotted path: each accessor marks
 * its key as seen and appends "path.key: message" to the shared error list on a bad value, and
 * finish reports keys that no accessor asked for. parse walks the top level and the firmware,
 * parameters, calibrate and selfTest sections and returns nothing when any error was added. load
 * reads the file, resolves relative file names against the file's folder, and adds the name and
 * the hashes of the recipe, the golden file and the image.
 */
#include "stationrecipe.h"

#include "benchcalibration.h"
#include "parameterdiff.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>

namespace {

// Walks a JSON object, noting every field it looks at, so fields nobody reads (typing
// mistakes) are reported too.
class Fields {
public:
    // errors must not be null; nested Fields share the same list, so every message lands in one
    // place.
    Fields(const QJsonObject& object, const QString& path, QStringList* errors)
        : m_object(object), m_path(path), m_errors(errors) {}

    // The top level has an empty path and gives "station"; under "selfTest.accNorm" the key "min"
    // gives "selfTest.accNorm.min".
    QString where(const QString& key) const { return m_path.isEmpty() ? key : m_path + '.' + key; }
    void fail(const QString& key, const QString& why) const { *m_errors << where(key) + ": " + why; }

    // The key is marked even when absent, so finish only flags keys that are present but never
    // asked for.
    bool has(const QString& key) {
        m_seen.insert(key);
        return m_object.contains(key);
    }

    // An optional key that is absent gives an empty string without error, but one that is present
    // and not a non-blank string is an error either way.
    QString text(const QString& key, bool required) {
        if (!has(key)) {
            if (required)
                fail(key, QCoreApplication::translate("StationRecipe", "缺失"));
            return {};
        }
        const QJsonValue v = m_object.value(key);
        if (!v.isString() || v.toString().trimmed().isEmpty()) {
            fail(key, QCoreApplication::translate("StationRecipe", "应为非空文本"));
            return {};
        }
        return v.toString();
    }

    // Absence is no error here; callers that need the key check has themselves. Bounds are
    // inclusive, so seconds of 0.05 against 0.1 to 3600 fails.
    std::optional<double> number(const QString& key, double min, double max) {
        if (!has(key))
            return std::nullopt;
        const QJsonValue v = m_object.value(key);
        if (!v.isDouble()) {
            fail(key, QCoreApplication::translate("StationRecipe", "应为数字"));
            return std::nullopt;
        }
        const double d = v.toDouble();
        if (d < min || d > max) {
            fail(key, QCoreApplication::translate("StationRecipe", "应在 %1 与 %2 之间").arg(min).arg(max));
            return std::nullopt;
        }
        return d;
    }

    // A version: a whole number that fits 32 bits, taken as it stands rather than cut short.
    std::optional<quint32> version(const QString& key) {
        // The upper bound is 2^32-1, so the cast below cannot overflow; 1.5 passes the range but
        // fails the whole-number check.
        const std::optional<double> d = number(key, 0, 4294967295.0);
        if (!d)
            return std::nullopt;
        if (*d != std::floor(*d)) {
            fail(key, QCoreApplication::translate("StationRecipe", "应为整数"));
            return std::nullopt;
        }
        return quint32(*d);
    }

    std::optional<QJsonObject> object(const QString& key) {
        if (!has(key))
            return std::nullopt;
        if (!m_object.value(key).isObject()) {
            fail(key, QCoreApplication::translate("StationRecipe", "应为对象"));
            return std::nullopt;
        }
        return m_object.value(key).toObject();
    }

    // One of the named choices; first when absent.
    int choice(const QString& key, const QStringList& choices) {
        if (!has(key))
            return 0;
        const int at = choices.indexOf(m_object.value(key).toString());
        if (at < 0)
            fail(key,
                 QCoreApplication::translate("StationRecipe", "应为以下之一：%1").arg(choices.join(", ")));
        return qMax(at, 0);
    }

    // Reports the fields this recipe has no use for.
    void finish() const {
        // Only this object's own keys; a nested object is checked by its own Fields.
        for (auto it = m_object.begin(); it != m_object.end(); ++it) {
            if (!m_seen.contains(it.key()))
                fail(it.key(), QCoreApplication::translate("StationRecipe", "未知字段"));
        }
    }

private:
    QJsonObject m_object;
    QString m_path;
    QStringList* m_errors;
    QSet<QString> m_seen;
};

// The range allowed for limit ends and the tolerance: ±1e9.
constexpr double kHuge = 1e9;

// An absent limit stays unset with no error. A present one needs min, max or both, with min not
// above max: {"min":2,"max":1} fails, while {"max":0.05} is a one-sided band.
StationLimit limit(Fields& parent, const QString& key, QStringList* errors) {
    StationLimit result;
    const std::optional<QJsonObject> object = parent.object(key);
    if (!object)
        return result;
    Fields f(*object, parent.where(key), errors);
    result.low = f.number("min", -kHuge, kHuge);
    result.high = f.number("max", -kHuge, kHuge);
    f.finish();
    if (!result.isSet())
        parent.fail(key, QCoreApplication::translate("StationRecipe", "需要 min、max 或两者"));
    else if (result.low && result.high && *result.low > *result.high)
        parent.fail(key, QCoreApplication::translate("StationRecipe", "min 大于 max"));
    return result;
}

// Required: a relative name resolves against baseDir, while an absolute name is kept as given. Any
// failure returns empty, but it also records an error, so the recipe is rejected.
QString existingFile(Fields& f, const QString& key, const QString& baseDir) {
    const QString name = f.text(key, true);
    if (name.isEmpty())
        return {};
    const QString path = QDir(baseDir).absoluteFilePath(name);
    if (!QFileInfo(path).isFile()) {
        f.fail(key, QCoreApplication::translate("StationRecipe", "没有此文件：%1").arg(path));
        return {};
    }
    return path;
}

} // namespace

std::optional<StationRecipe> StationRecipe::load(const QString& path, QStringList* errors) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *errors << QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // Hashing happens only after the JSON parses and checks cleanly.
    std::optional<StationRecipe> recipe = parse(file.readAll(), QFileInfo(path).absolutePath(), errors);
    if (!recipe)
        return recipe;
    // The name comes from the file, not the JSON; completeBaseName drops only the last suffix, so
    // "line1.recipe.json" gives "line1.recipe".
    recipe->name = QFileInfo(path).completeBaseName();
    const auto hashOf = [errors](const QString& named, QString* hash) {
        // An empty name means the recipe has no such section: nothing is hashed and the load goes
        // on.
        if (named.isEmpty())
            return true;
        QFile f(named);
        if (!f.open(QIODevice::ReadOnly)) {
            *errors << QStringLiteral("%1: %2").arg(named, f.errorString());
            return false;
        }
        *hash = sha256(f.readAll());
        return true;
    };
    // The golden file is hashed first; if it cannot be opened, the image is not read.
    if (!hashOf(recipe->goldenFile, &recipe->goldenHash) ||
        !hashOf(recipe->firmwareImage, &recipe->imageHash))
        return std::nullopt;
    return recipe;
}

std::optional<StationRecipe> StationRecipe::parse(const QByteArray& json, const QString& baseDir,
                                                  QStringList* errors) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // A syntax error stops at once, reporting the byte offset; no field checks run.
    if (parseError.error != QJsonParseError::NoError) {
        *errors << QCoreApplication::translate("StationRecipe", "JSON 第 %1 字节：%2")
                       .arg(parseError.offset)
                       .arg(parseError.errorString());
        return std::nullopt;
    }
    if (!document.isObject()) {
        *errors << QCoreApplication::translate("StationRecipe", "配方应为 JSON 对象");
        return std::nullopt;
    }
    // Errors the caller already had in the list do not count; only new ones reject the recipe.
    const int before = errors->size();
    StationRecipe r;
    Fields top(document.object(), QString(), errors);
    r.station = top.text("station", true);
    // An absent labels key gives "optional", the first choice.
    r.labelsRequired = top.choice("labels", {"optional", "required"}) == 1;

    if (const std::optional<QJsonObject> firmware = top.object("firmware")) {
        Fields f(*firmware, "firmware", errors);
        r.firmwareImage = existingFile(f, "image", baseDir);
        // When firmware is present, its version is required: an absent one is reported here, while
        // a present but bad one has already been reported by version(), so it is not reported
        // twice.
        if (const std::optional<quint32> v = f.version("version"))
            r.firmwareVersion = *v;
        else if (!f.has("version"))
            f.fail("version", QCoreApplication::translate("StationRecipe", "缺失"));
        // The enums list their values in the same order as the choice strings, so the index is
        // cast straight to the enum.
        r.flash = Flash(f.choice("flash", {"when-different", "always", "never"}));
        r.upgradeLink = UpgradeLink(f.choice("mode", {"serial", "can"}));
        f.finish();
    }
    if (const std::optional<QJsonObject> parameters = top.object("parameters")) {
        Fields f(*parameters, "parameters", errors);
        r.goldenFile = existingFile(f, "golden", baseDir);
        // An absent tolerance takes ParameterDiff's default; a present but bad one is reported and
        // rejects the recipe.
        r.tolerance = f.number("tolerance", 0, kHuge).value_or(ParameterDiff::kDefaultTolerance);
        f.finish();
    }
    if (const std::optional<QJsonObject> calibrate = top.object("calibrate")) {
        Fields f(*calibrate, "calibrate", errors);
        // A calibrate section must hold a gyro object; only then is gyroCalibrationSeconds set,
        // and leaving it unset means no calibration.
        if (const std::optional<QJsonObject> gyro = f.object("gyro")) {
            Fields g(*gyro, f.where("gyro"), errors);
            constexpr double kDefaultSeconds =
                double(BenchCalibration::defaultStillMs(BenchCalibration::Kind::Gyro)) / 1000;
            r.gyroCalibrationSeconds = g.number("seconds", 0.1, 3600).value_or(kDefaultSeconds);
            g.finish();
        } else if (!f.has("gyro")) {
            f.fail("gyro", QCoreApplication::translate("StationRecipe", "缺失"));
        }
        f.finish();
    }
    if (const std::optional<QJsonObject> selfTest = top.object("selfTest")) {
        Fields f(*selfTest, "selfTest", errors);
        // When absent, selfTestSeconds keeps its default of 1.
        if (const std::optional<double> s = f.number("seconds", 0.1, 3600))
            r.selfTestSeconds = *s;
        r.accNorm = limit(f, "accNorm", errors);
        r.gyroBias = limit(f, "gyroBias", errors);
        r.gyroNoise = limit(f, "gyroNoise", errors);
        r.accNoise = limit(f, "accNoise", errors);
        r.frameLoss = limit(f, "frameLoss", errors);
        r.temperature = limit(f, "temperature", errors);
        r.expectedVersion = f.version("version");
        r.expectedBoardCode = f.text("boardCode", false);
        // size() counts UTF-16 code units, so the check is for four of those.
        if (!r.expectedBoardCode.isEmpty() && r.expectedBoardCode.size() != 4)
            f.fail("boardCode", QCoreApplication::translate("StationRecipe", "应为四个字符"));
        f.finish();
    } else if (!top.has("selfTest")) {
        top.fail("selfTest", QCoreApplication::translate("StationRecipe", "缺失"));
    }
    // Runs after every section, so all top-level keys read above are already marked.
    top.finish();
    if (errors->size() != before)
        return std::nullopt;
    // Only when an image is named does the expected version default to that image's version; with
    // neither, no version is checked.
    if (!r.expectedVersion && !r.firmwareImage.isEmpty())
        r.expectedVersion = r.firmwareVersion;
    // The hash covers the bytes as given, so a change in whitespace alone gives a new hash.
    r.hash = sha256(json);
    return r;
}

// toHex gives 64 lowercase hexadecimal digits.
QString StationRecipe::sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}
