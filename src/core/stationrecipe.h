#pragma once

// What a production station does to every module: the firmware it must carry, the golden
// parameters, and the limits of the self-test on the live stream. Read from a JSON file;
// every error names the field it is about.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// A band a measurement must lie in; either end may be open.
struct StationLimit {
    std::optional<double> low;
    std::optional<double> high;

    bool isSet() const { return low || high; }
    bool holds(double value) const { return (!low || value >= *low) && (!high || value <= *high); }
};

struct StationRecipe {
    enum class Flash { WhenDifferent, Always, Never };
    enum class UpgradeLink { Serial, Can };

    QString station;
    // Firmware: the image and the version it carries; empty image means no flash step.
    QString firmwareImage; // absolute
    quint32 firmwareVersion = 0;
    Flash flash = Flash::WhenDifferent;
    UpgradeLink upgradeLink = UpgradeLink::Serial;
    // Golden parameters; empty file means no configure step.
    QString goldenFile;   // absolute
    double tolerance = 0; // relative, as the parameter diff takes it
    // Bench calibration before the self-test: the gyro bias measured at rest for this long, then
    // written and checked; unset: no calibration.
    std::optional<double> gyroCalibrationSeconds;
    // Self-test on the live stream.
    double selfTestSeconds = 1;
    StationLimit accNorm;                   // g
    StationLimit gyroBias;                  // deg/s, applied to each axis's mean
    StationLimit gyroNoise;                 // deg/s, each axis's standard deviation
    StationLimit accNoise;                  // g, each axis's standard deviation
    StationLimit frameLoss;                 // frames missing by the sample index
    StationLimit temperature;               // °C, the mean
    std::optional<quint32> expectedVersion; // after any flash; the firmware version when unset
    QString expectedBoardCode;              // four letters; empty: not checked
    // "labels": "required": no unit starts without a label scanned from its box.
    bool labelsRequired = false;

    // SHA-256 of the file's bytes, hexadecimal: which recipe a record was made with; and of the
    // golden file's and the image's bytes when the recipe names them (set by load).
    QString hash;
    QString goldenHash;
    QString imageHash;
    QString name; // the file's base name

    // Reads and checks the file; relative paths are taken from the file's folder. Empty
    // optional, with one line per problem in errors ("selfTest.accNorm.min: ..."), when it
    // is not a sound recipe.
    static std::optional<StationRecipe> load(const QString& path, QStringList* errors);
    static std::optional<StationRecipe> parse(const QByteArray& json, const QString& baseDir,
                                              QStringList* errors);
    // SHA-256 of bytes, hexadecimal.
    static QString sha256(const QByteArray& bytes);
};
