#pragma once

// The production station page without its widgets: the recipe, one tile per link with what the
// operator reads from it (the module's serial number, the step, its progress, the verdict and
// why), the scanned labels, start and stop, and the shift's figures from the records. It drives
// the station engine; the page only shows it.

#include "core/clock.h"
#include "core/stationmeasurement.h"
#include "core/stationrecipe.h"
#include "core/stationstatistics.h"
#include "station/stationengine.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVector>
#include <optional>

struct StationTile {
    enum class State { Waiting, Running, Stopping, Passed, Failed, Stopped };

    QString link;  // "serial:/dev/ttyUSB0" or "can:0x51"
    QString label; // scanned for the next run; empty: none
    State state = State::Waiting;
    QString serialNumber; // the module's, once identified
    QString step;         // the step running or the last one
    int progress = 0;     // 0..100 over the whole run
    QString verdict;      // "PASS", "FAIL", "stopped", "interrupted"
    QString reason;       // its reason code
    QString runId;
    qint64 stepStartedMs = 0; // on the form's clock
    int flashPercent = 0;
    std::optional<StationMeasurement> failedMeasurement; // the first value outside its limit
};

// One line of a run's transcript as the operator reads it.
struct StationTranscriptRow {
    QString time;   // local "HH:mm:ss.zzz"
    QString step;   // in words
    QString result; // in words
    QString detail; // the reason, a measured value with its limit, or a note
    bool failed = false;
};

class StationForm : public QObject {
    Q_OBJECT
public:
    // The steps of a run, in order.
    static const QStringList& steps();
    static constexpr int kLastUnits = 50;

    explicit StationForm(const Clock& clock = Clock::system(), QObject* parent = nullptr);
    // Units still running are ended by the engine, their runs closed as cancelled.
    ~StationForm() override;

    // The records (station.db) this station writes; the shift's figures count from now.
    bool openRecords(const QString& path, QString* error);
    QString recordsPath() const { return m_recordsPath; }
    StationEngine& engine() { return m_engine; }

    // Reads and checks a recipe; a bad one is kept as errors (each naming its field) and
    // blocks the start.
    bool loadRecipe(const QString& path);
    const std::optional<StationRecipe>& recipe() const { return m_recipe; }
    QString recipePath() const { return m_recipePath; }
    const QStringList& recipeErrors() const { return m_recipeErrors; }

    // A link as "serial:PORT" or "can:CHANNEL"; false when malformed, already a tile, or while
    // a run goes on.
    bool addTile(const QString& link);
    bool removeTile(int tile);
    const QVector<StationTile>& tiles() const { return m_tiles; }
    // The CAN plug-in the CAN tiles use.
    void setCanPlugin(const QString& plugin) { m_canPlugin = plugin; }

    // A barcode read for the next tile still without a label; that tile, or -1 when every tile
    // has one (or a run goes on).
    int scan(const QString& text);

    bool canStart() const;
    // The tiles (as linkText names them) still without a label when the recipe requires one.
    QStringList tilesWithoutLabel() const;
    bool start(const QString& operatorName);
    void stop(int tile);
    void stopAll();
    bool isRunning() const { return m_engine.isRunning(); }

    // Moves the progress of timed steps on; the page calls it on its display clock.
    void refresh();

    // The shift's figures and its last units, newest first, from the records.
    StationStatistics figures();
    QVector<StationRun> lastUnits();
    QStringList transcript(const QString& runId);
    // The transcript's lines (the records' JSON lines) as rows to read.
    static QVector<StationTranscriptRow> transcriptRows(const QStringList& lines);
    // Writes the report of the shift ("csv", "junit" or "html"); false with the reason.
    bool exportReport(const QString& path, const QString& format, QString* error);

    // A reason code in the operator's words.
    static QString reasonText(const QString& code);
    static QString stepText(const QString& step);
    // What a measurement measures ("陀螺零偏" for gyroBiasX), and its value against its limit
    // ("X 0.81 °/s（限 ±0.5）").
    static QString quantityText(const QString& name);
    static QString measuredText(const StationMeasurement& measurement);
    static QString limitText(const StationLimit& limit);
    // Why a unit failed: the reason, and the value that broke its limit when there was one.
    static QString failureText(const StationTile& tile);
    // The part of a link that tells tiles apart: "pts/4", "ttyUSB0", "COM3", "CAN 0x51".
    static QString linkText(const QString& link);

Q_SIGNALS:
    void tileChanged(int tile);
    void tilesChanged();
    // A unit ended: its record is complete.
    void recordsChanged();
    void runningChanged(bool running);

private:
    void onReport(int unit, const StationEvent& event);
    void onFinished(int unit, const QString& verdict, const QString& reason);
    void setProgress(StationTile& tile);

    const Clock& m_clock;
    StationEngine m_engine;
    QString m_recordsPath;
    QDateTime m_shiftStart;
    std::optional<StationRecipe> m_recipe;
    QString m_recipePath;
    QStringList m_recipeErrors;
    QString m_canPlugin = QStringLiteral("peakcan");
    QVector<StationTile> m_tiles;
};
