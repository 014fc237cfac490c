// Station recipes: any bytes read without a fault, as a recipe or as errors, never both and
// never neither. Every error names the document or a field the file has or lacks. An accepted
// recipe keeps its promises (bands in order, a positive self-test time, a four-letter board
// code, files that exist, a calibration time in range) and holds the numbers the file gives;
// written back as a file it reads as the same recipe.

#include "fuzzinput.h"

#include "core/stationrecipe.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>

namespace {

// Band names in the order limitOf returns the recipe's limits, so index i names the same band in
// both; each is a key under selfTest in the file.
const char* const kLimits[] = {"accNorm", "gyroBias", "gyroNoise", "accNoise", "frameLoss", "temperature"};

// The folder relative names are taken from, with the two files a recipe may name.
const QString& baseDir() {
    // Made on the first call, which LLVMFuzzerInitialize makes, and kept for the whole run; both
    // files are created empty and each QFile closes at the end of its loop pass, so a recipe
    // naming them finds real files.
    static QTemporaryDir dir(fuzz::scratchDirTemplate());
    static const QString path = [] {
        for (const char* name : {"imu.firmware", "golden.txt"}) {
            QFile file(dir.filePath(QLatin1String(name)));
            fuzz::check(file.open(QIODevice::WriteOnly), "a scratch file is made");
        }
        return dir.path();
    }();
    return path;
}

// Every field path of the document ("selfTest.accNorm.min"), and those a recipe must have.
void addPaths(const QJsonObject& object, const QString& prefix, int depth, QSet<QString>* paths) {
    // Each key is joined to its parent with a dot, and object values are descended into while
    // depth allows: at 3, {"selfTest":{"accNorm":{"min":1}}} gives selfTest, selfTest.accNorm and
    // selfTest.accNorm.min, and nothing deeper.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString path = prefix.isEmpty() ? it.key() : prefix + '.' + it.key();
        paths->insert(path);
        if (depth > 1 && it.value().isObject())
            addPaths(it.value().toObject(), path, depth - 1, paths);
    }
}

QSet<QString> fieldPaths(const QByteArray& json) {
    // The required paths are seeded so an error about a field the file lacks still names a known
    // path; bytes that are not a JSON object parse to an empty object and leave only these.
    QSet<QString> paths{"station",          "selfTest",          "firmware.image",
                        "firmware.version", "parameters.golden", "calibrate.gyro"};
    addPaths(QJsonDocument::fromJson(json).object(), QString(), 3, &paths);
    return paths;
}

bool namesAField(const QString& error, const QSet<QString>& paths) {
    // Two whole-document messages, the JSON syntax one with its position prefix and the
    // not-an-object one, count as naming the document itself.
    if (error.startsWith(QStringLiteral("JSON 第 ")) || error == QStringLiteral("配方应为 JSON 对象"))
        return true;
    for (const QString& path : paths)
        if (error.startsWith(path + QLatin1String(": ")) && error.size() > path.size() + 2)
            return true;
    return false;
}

// Only the ends the limit has are written, so an open end stays absent when read back.
QJsonObject limitJson(const StationLimit& limit) {
    QJsonObject o;
    if (limit.low)
        o.insert("min", *limit.low);
    if (limit.high)
        o.insert("max", *limit.high);
    return o;
}

const StationLimit& limitOf(const StationRecipe& r, int i) {
    // Same order as kLimits; i must be 0 to 5.
    const StationLimit* limits[] = {&r.accNorm,  &r.gyroBias,  &r.gyroNoise,
                                    &r.accNoise, &r.frameLoss, &r.temperature};
    return *limits[i];
}

// The recipe as a file that says everything it holds.
QByteArray recipeJson(const StationRecipe& r) {
    QJsonObject top;
    top.insert("station", r.station);
    if (!r.firmwareImage.isEmpty()) {
        // Firmware is written only with an image; the flash and mode enums are used as indexes
        // into these word lists, so their values follow the list order.
        top.insert("firmware",
                   QJsonObject{
                       {"image", r.firmwareImage},
                       {"version", double(r.firmwareVersion)},
                       {"flash", QStringList{"when-different", "always", "never"}.at(int(r.flash))},
                       {"mode", QStringList{"serial", "can"}.at(int(r.upgradeLink))},
                   });
    }
    // The tolerance is written only together with a golden file.
    if (!r.goldenFile.isEmpty())
        top.insert("parameters", QJsonObject{{"golden", r.goldenFile}, {"tolerance", r.tolerance}});
    if (r.gyroCalibrationSeconds)
        top.insert("calibrate", QJsonObject{{"gyro", QJsonObject{{"seconds", *r.gyroCalibrationSeconds}}}});
    // selfTest and its seconds are always written, since selfTest is among the paths a recipe must
    // have.
    QJsonObject selfTest{{"seconds", r.selfTestSeconds}};
    for (int i = 0; i < int(std::size(kLimits)); ++i)
        if (limitOf(r, i).isSet())
            selfTest.insert(QLatin1String(kLimits[i]), limitJson(limitOf(r, i)));
    if (r.expectedVersion)
        selfTest.insert("version", double(*r.expectedVersion));
    if (!r.expectedBoardCode.isEmpty())
        selfTest.insert("boardCode", r.expectedBoardCode);
    top.insert("selfTest", selfTest);
    return QJsonDocument(top).toJson();
}

bool sameLimit(const StationLimit& a, const StationLimit& b) {
    return a.low == b.low && a.high == b.high;
}

bool sameRecipe(const StationRecipe& a, const StationRecipe& b) {
    // The hash is left out: it is the digest of the file's own bytes, and the written file's bytes
    // differ from the input's.
    for (int i = 0; i < int(std::size(kLimits)); ++i)
        if (!sameLimit(limitOf(a, i), limitOf(b, i)))
            return false;
    return a.station == b.station && a.firmwareImage == b.firmwareImage &&
           a.firmwareVersion == b.firmwareVersion && a.flash == b.flash && a.upgradeLink == b.upgradeLink &&
           a.goldenFile == b.goldenFile && a.tolerance == b.tolerance &&
           a.gyroCalibrationSeconds == b.gyroCalibrationSeconds && a.selfTestSeconds == b.selfTestSeconds &&
           a.expectedVersion == b.expectedVersion && a.expectedBoardCode == b.expectedBoardCode;
}

bool sameNumber(const QJsonValue& given, double held) {
    // A number given as a string or any other JSON type does not match, and the match is exact, so
    // a value held as 0.1000001 for a given 0.1 fails.
    return given.isDouble() && given.toDouble() == held;
}

void checkInvariants(const StationRecipe& r, const QByteArray& json) {
    fuzz::check(!r.station.trimmed().isEmpty(), "a station is named");
    // Both times run from 0.1 to 3600 seconds inclusive; the calibration time is checked only when
    // the recipe has one.
    fuzz::check(r.selfTestSeconds >= 0.1 && r.selfTestSeconds <= 3600, "a self-test time in range");
    fuzz::check(!r.gyroCalibrationSeconds ||
                    (*r.gyroCalibrationSeconds >= 0.1 && *r.gyroCalibrationSeconds <= 3600),
                "a calibration time in range");
    fuzz::check(std::isfinite(r.tolerance) && r.tolerance >= 0, "a tolerance is a non-negative number");
    for (int i = 0; i < int(std::size(kLimits)); ++i) {
        const StationLimit& limit = limitOf(r, i);
        fuzz::check(!limit.low || std::isfinite(*limit.low), "a finite lower limit");
        fuzz::check(!limit.high || std::isfinite(*limit.high), "a finite upper limit");
        fuzz::check(!limit.low || !limit.high || *limit.low <= *limit.high, "limits in order");
    }
    // Relative names in the file resolve against baseDir, so an accepted recipe holds absolute
    // paths to the scratch files.
    for (const QString& file : {r.firmwareImage, r.goldenFile})
        fuzz::check(file.isEmpty() || (QFileInfo(file).isAbsolute() && QFileInfo(file).isFile()),
                    "a named file exists, by its absolute path");
    fuzz::check(r.expectedBoardCode.isEmpty() || r.expectedBoardCode.size() == 4, "a four-letter board code");
    fuzz::check(r.firmwareImage.isEmpty() || r.expectedVersion, "a flashed version is expected");
    // The hash is the lowercase hex SHA-256 of exactly the bytes that were parsed.
    fuzz::check(r.hash ==
                    QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex()),
                "the hash is the file's");

    // The numbers are the file's own, not rounded or clipped.
    const QJsonObject top = QJsonDocument::fromJson(json).object();
    // A missing object reads as empty, so each comparison below runs only on what the file gives.
    const QJsonObject firmware = top.value("firmware").toObject();
    const QJsonObject selfTest = top.value("selfTest").toObject();
    if (!r.firmwareImage.isEmpty())
        fuzz::check(sameNumber(firmware.value("version"), r.firmwareVersion),
                    "the firmware version as given");
    if (selfTest.contains("version"))
        fuzz::check(sameNumber(selfTest.value("version"), *r.expectedVersion),
                    "the expected version as given");
    const QJsonObject gyro = top.value("calibrate").toObject().value("gyro").toObject();
    // A calibrate object in the file must yield a calibration time and only then; if it lacks gyro
    // seconds, the value check below is skipped but a time must still be held.
    fuzz::check(top.contains("calibrate") == bool(r.gyroCalibrationSeconds), "a calibration when asked");
    if (gyro.contains("seconds"))
        fuzz::check(sameNumber(gyro.value("seconds"), *r.gyroCalibrationSeconds),
                    "the calibration time as given");
    if (selfTest.contains("seconds"))
        fuzz::check(sameNumber(selfTest.value("seconds"), r.selfTestSeconds), "the self-test time as given");
    for (int i = 0; i < int(std::size(kLimits)); ++i) {
        const QJsonObject band = selfTest.value(QLatin1String(kLimits[i])).toObject();
        const StationLimit& limit = limitOf(r, i);
        // Each end is present exactly when the file's band has that key, so an end the file omits
        // must not be filled in with a default.
        fuzz::check(band.contains("min") == bool(limit.low) && band.contains("max") == bool(limit.high),
                    "a band has the ends the file gives");
        fuzz::check(!limit.low || sameNumber(band.value("min"), *limit.low), "the lower limit as given");
        fuzz::check(!limit.high || sameNumber(band.value("max"), *limit.high), "the upper limit as given");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    baseDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input is copied into a block of its exact size, so an overread past the last byte is
    // reported.
    const fuzz::ExactBytes input(data, size);
    const QByteArray json(reinterpret_cast<const char*>(input.data()), int(input.size()));
    QStringList errors;
    const std::optional<StationRecipe> recipe = StationRecipe::parse(json, baseDir(), &errors);
    // A parse yields either a recipe with no errors or no recipe with at least one error.
    fuzz::check(recipe.has_value() == errors.isEmpty(), "a recipe or its errors");
    if (!recipe) {
        const QSet<QString> paths = fieldPaths(json);
        for (const QString& error : errors)
            fuzz::check(namesAField(error, paths), "an error names a field");
        return 0;
    }
    checkInvariants(*recipe, json);

    // Round trip: the written file must parse against the same base directory and compare equal in
    // every field sameRecipe checks.
    const QByteArray written = recipeJson(*recipe);
    QStringList rereadErrors;
    const std::optional<StationRecipe> reread = StationRecipe::parse(written, baseDir(), &rereadErrors);
    fuzz::check(reread.has_value(), "a written recipe reads back");
    fuzz::check(sameRecipe(*recipe, *reread), "a written recipe reads as the same recipe");
    return 0;
}
