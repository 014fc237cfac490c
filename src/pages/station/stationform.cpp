/*
 * Keeps one tile per link and drives the station engine with them. addTile, removeTile and scan
 * edit the tiles only while no run goes on, because the engine reports each unit by its index and
 * that index must stay the tile's index. start resets every tile and hands the engine one unit
 * spec per tile, in tile order. The engine's unitReport and unitFinished signals come back through
 * onReport and onFinished, which update the tile at that index and emit tileChanged. The static
 * text helpers turn links, step names, reason codes, measurements and transcript lines into the
 * operator's words.
 */
#include "stationform.h"

#include "core/stationevent.h"
#include "station/stationreport.h"
#include "station/stationstore.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace {

const QString kBackup = QStringLiteral("backup");
const QString kFlash = QStringLiteral("flash");
const QString kSelfTest = QStringLiteral("selftest");
// The most characters of a text's first line shown in a transcript row.
constexpr int kTranscriptDetail = 100;

// A long text as its beginning; the whole stays in the records.
QString shortened(const QString& text) {
    // Any text of more than one line is cut, even a short one: "abc\ndef" gives "abc …", and a
    // single line of 150 characters gives its first 100 plus " …".
    const QString line = text.section(QLatin1Char('\n'), 0, 0);
    if (line.size() <= kTranscriptDetail && line.size() == text.size())
        return text;
    return line.left(kTranscriptDetail) + QStringLiteral(" …");
}

} // namespace

const QStringList& StationForm::steps() {
    // setProgress and onReport place a step on the bar by its index here; with six steps each
    // step's share is 100 / 6 = 16 (integer division).
    static const QStringList list{"identify", "backup", "flash", "configure", "calibrate", "selftest"};
    return list;
}

StationForm::StationForm(const Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {
    connect(&m_engine, &StationEngine::unitReport, this, &StationForm::onReport);
    connect(&m_engine, &StationEngine::unitFinished, this, &StationForm::onFinished);
    // The engine's finished signal ends the whole run; each unit's own end comes through
    // onFinished.
    connect(&m_engine, &StationEngine::finished, this, [this] { Q_EMIT runningChanged(false); });
}

StationForm::~StationForm() {
    // The engine outlives the tiles it would report to.
    disconnect(&m_engine, nullptr, this, nullptr);
}

bool StationForm::openRecords(const QString& path, QString* error) {
    if (!m_engine.openRecords(path, error))
        return false;
    m_recordsPath = path;
    // figures, lastUnits and exportReport count only runs since this moment, so reopening the
    // records starts a new shift.
    m_shiftStart = QDateTime::currentDateTimeUtc();
    Q_EMIT recordsChanged();
    return true;
}

bool StationForm::loadRecipe(const QString& path) {
    m_recipePath = path;
    m_recipeErrors.clear();
    // Each load replaces the previous recipe; a failed one leaves m_recipe empty, which keeps
    // canStart false.
    m_recipe = StationRecipe::load(path, &m_recipeErrors);
    return m_recipe.has_value();
}

bool StationForm::addTile(const QString& link) {
    StationUnitLink spec;
    // The spec is parsed here only to reject a malformed link; a duplicate is an exact match of
    // the link text.
    if (isRunning() || !spec.setLink(link, m_canPlugin) ||
        std::any_of(m_tiles.cbegin(), m_tiles.cend(), [&](const StationTile& t) { return t.link == link; }))
        return false;
    StationTile tile;
    tile.link = link;
    m_tiles.append(tile);
    Q_EMIT tilesChanged();
    return true;
}

bool StationForm::removeTile(int tile) {
    if (isRunning() || tile < 0 || tile >= m_tiles.size())
        return false;
    m_tiles.removeAt(tile);
    Q_EMIT tilesChanged();
    return true;
}

int StationForm::scan(const QString& text) {
    const QString label = text.trimmed();
    if (label.isEmpty() || isRunning())
        return -1;
    // Labels fill tiles in tile order: the first tile still without one takes the scan, and a scan
    // when every tile has one is dropped.
    for (int i = 0; i < m_tiles.size(); ++i) {
        if (m_tiles[i].label.isEmpty()) {
            m_tiles[i].label = label;
            Q_EMIT tileChanged(i);
            return i;
        }
    }
    return -1;
}

bool StationForm::canStart() const {
    return m_recipe && !m_tiles.isEmpty() && !m_recordsPath.isEmpty() && !isRunning();
}

QStringList StationForm::tilesWithoutLabel() const {
    QStringList names;
    // Without a recipe, or when it does not require labels, the list is empty, so start may go
    // ahead with unlabelled tiles.
    if (!m_recipe || !m_recipe->labelsRequired)
        return names;
    for (const StationTile& tile : m_tiles) {
        if (tile.label.isEmpty())
            names << linkText(tile.link);
    }
    return names;
}

bool StationForm::start(const QString& operatorName) {
    if (!canStart() || !tilesWithoutLabel().isEmpty())
        return false;
    QVector<StationUnitLink> units;
    // Each tile is replaced by a fresh one that keeps only its link and label, clearing the last
    // run's serial number, verdict, reason, progress and failed measurement. setLink's result is
    // not checked here; addTile accepted the same link text.
    for (StationTile& tile : m_tiles) {
        StationUnitLink spec;
        spec.setLink(tile.link, m_canPlugin);
        spec.scannedLabel = tile.label;
        units << spec;
        StationTile fresh;
        fresh.link = tile.link;
        fresh.label = tile.label;
        fresh.state = StationTile::State::Running;
        fresh.stepStartedMs = m_clock.nowMs();
        tile = fresh;
    }
    if (!m_engine.start(m_recipePath, *m_recipe, units, operatorName))
        return false;
    // Run ids exist only once the engine has started; unit i of the engine is tile i.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles[i].runId = m_engine.runId(i);
    Q_EMIT tilesChanged();
    Q_EMIT runningChanged(true);
    return true;
}

void StationForm::stop(int tile) {
    // Only a Running tile is stopped, so a second click on a Stopping tile does nothing; its final
    // state comes later from onFinished.
    if (tile < 0 || tile >= m_tiles.size() || m_tiles[tile].state != StationTile::State::Running)
        return;
    m_tiles[tile].state = StationTile::State::Stopping;
    Q_EMIT tileChanged(tile);
    m_engine.stopUnit(tile);
}

void StationForm::stopAll() {
    // Tiles that are not running are skipped by stop.
    for (int i = 0; i < m_tiles.size(); ++i)
        stop(i);
}

void StationForm::setProgress(StationTile& tile) {
    const int index = steps().indexOf(tile.step);
    if (index < 0)
        return;
    // Each step's share is 16. Flash (index 2) at 50 % gives 2 * 16 + 50 * 16 / 100 = 40, and
    // self-test (index 5) half way through gives 80 + 8 = 88. std::max keeps the bar from ever
    // moving back.
    const int share = 100 / steps().size();
    int within = 0;
    if (tile.step == kFlash) {
        within = tile.flashPercent;
    } else if (tile.step == kSelfTest && m_recipe) {
        // Self-test progress is time against the recipe's selfTestSeconds, capped at 99 % of the
        // step. At 99 the bar shows 80 + 15 = 95; the step's passing result then sets it to 100.
        const double seconds = double(m_clock.nowMs() - tile.stepStartedMs) / 1000.0;
        within = int(std::min(99.0, 100.0 * seconds / m_recipe->selfTestSeconds));
    }
    tile.progress = std::max(tile.progress, index * share + within * share / 100);
}

void StationForm::refresh() {
    for (int i = 0; i < m_tiles.size(); ++i) {
        StationTile& tile = m_tiles[i];
        // Self-test is the only step timed here; flash moves on its notes instead.
        if (tile.state == StationTile::State::Running && tile.step == kSelfTest) {
            setProgress(tile);
            Q_EMIT tileChanged(i);
        }
    }
}

void StationForm::onReport(int unit, const StationEvent& event) {
    if (unit < 0 || unit >= m_tiles.size())
        return;
    StationTile& tile = m_tiles[unit];
    switch (event.kind) {
    case StationEvent::Kind::Identity:
        tile.serialNumber = event.serialNumber;
        break;
    case StationEvent::Kind::Measurement:
        // Only the first value outside its limit is kept, so failureText names the value that
        // first failed.
        if (!event.measurement.passed() && !tile.failedMeasurement)
            tile.failedMeasurement = event.measurement;
        break;
    case StationEvent::Kind::Step:
        // A unit being stopped winds down; its bar stays where the operator stopped it.
        if (tile.state == StationTile::State::Stopping)
            return;
        tile.step = event.step;
        // RUN resets flashPercent so a new flash starts at zero. Any other result except FAIL
        // (PASS, SKIP) counts the step as complete: calibrate (index 4) gives 5 * 100 / 6 = 83. An
        // unknown step gives index -1, a share of 0, and std::max leaves the bar as it was. FAIL
        // leaves the bar where it stood.
        if (event.result == QLatin1String("RUN")) {
            tile.stepStartedMs = m_clock.nowMs();
            tile.flashPercent = 0;
            setProgress(tile);
        } else if (event.result != QLatin1String("FAIL")) {
            const int index = steps().indexOf(event.step);
            tile.progress = std::max(tile.progress, (index + 1) * 100 / steps().size());
        }
        break;
    case StationEvent::Kind::Note: {
        // The flash step reports its percentage as it goes.
        static const QRegularExpression flashProgress(QStringLiteral("^flash: (\\d+)"));
        const QRegularExpressionMatch m = flashProgress.match(event.text);
        // A note "flash: 42" sets 42 %; figures above 100 are held at 100, and notes outside a
        // running flash step are ignored.
        if (m.hasMatch() && tile.step == kFlash && tile.state == StationTile::State::Running) {
            tile.flashPercent = std::min(100, m.captured(1).toInt());
            setProgress(tile);
        }
        break;
    }
    default:
        // Other kinds of event change nothing on the tile and emit no tileChanged.
        return;
    }
    Q_EMIT tileChanged(unit);
}

void StationForm::onFinished(int unit, const QString& verdict, const QString& reason) {
    if (unit < 0 || unit >= m_tiles.size())
        return;
    StationTile& tile = m_tiles[unit];
    tile.verdict = verdict;
    tile.reason = reason;
    // Only "PASS" fills the bar. "stopped" becomes Stopped, and any other verdict, "interrupted"
    // among them, becomes Failed with its bar left where it stood.
    if (verdict == QLatin1String("PASS")) {
        tile.state = StationTile::State::Passed;
        tile.progress = 100;
    } else if (verdict == QLatin1String("stopped")) {
        tile.state = StationTile::State::Stopped;
    } else {
        tile.state = StationTile::State::Failed;
    }
    // The label belonged to this module; the next one in this place is scanned anew.
    tile.label.clear();
    Q_EMIT tileChanged(unit);
    Q_EMIT recordsChanged();
}

StationStatistics StationForm::figures() {
    return StationReport::statistics(m_engine.records(), m_shiftStart);
}

QVector<StationRun> StationForm::lastUnits() {
    // stable_sort keeps the records' own order among runs with equal end times; the list is then
    // cut to the newest kLastUnits (50).
    QVector<StationRun> runs = m_engine.records().runsSince(m_shiftStart);
    // Newest end first: the list shows when each unit ended.
    std::stable_sort(runs.begin(), runs.end(),
                     [](const StationRun& a, const StationRun& b) { return a.ended > b.ended; });
    if (runs.size() > kLastUnits)
        runs.resize(kLastUnits);
    return runs;
}

QStringList StationForm::transcript(const QString& runId) {
    return m_engine.records().transcript(runId);
}

bool StationForm::exportReport(const QString& path, const QString& format, QString* error) {
    // error is written through on both failure paths, so callers must pass a valid pointer.
    const std::optional<StationReport::Format> f = StationReport::formatNamed(format);
    if (!f) {
        *error = tr("未知的报告格式：%1").arg(format);
        return false;
    }
    QFile file(path);
    // Truncate replaces any earlier report at that path; a failed open, write or flush reports the
    // file's own error text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(StationReport::write(m_engine.records(), m_shiftStart, *f).toUtf8()) < 0 ||
        !file.flush()) {
        *error = tr("无法写入%1：%2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QVector<StationTranscriptRow> StationForm::transcriptRows(const QStringList& lines) {
    QVector<StationTranscriptRow> rows;
    // Holds the last Step event's step, so Measurement and Note rows show the step they fall in;
    // rows before any step get an empty step, since stepText returns unknown text unchanged.
    QString step;
    for (const QString& line : lines) {
        const std::optional<StationEvent> event = StationEvent::fromLine(line.toUtf8());
        StationTranscriptRow row;
        // A line that does not parse as an event is kept whole as the detail, with no time or
        // step.
        if (!event) {
            row.detail = line;
            rows << row;
            continue;
        }
        row.time = event->utc.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        switch (event->kind) {
        case StationEvent::Kind::Identity:
            row.step = stepText(QStringLiteral("identify"));
            row.detail = tr("序列号 %1，固件版本 %2，板卡代码 %3")
                             .arg(event->serialNumber)
                             .arg(event->firmwareVersion)
                             .arg(event->boardCode);
            break;
        case StationEvent::Kind::Step:
            step = event->step;
            row.step = stepText(step);
            // Any result other than RUN, PASS or SKIP reads as a failure, but the row is marked
            // failed only for exactly "FAIL".
            if (event->result == QLatin1String("RUN"))
                row.result = tr("开始");
            else if (event->result == QLatin1String("PASS"))
                row.result = tr("通过");
            else if (event->result == QLatin1String("SKIP"))
                row.result = tr("跳过");
            else
                row.result = tr("失败");
            row.failed = event->result == QLatin1String("FAIL");
            // A passing backup counts its parameters as ';'-separated entries: "a=1;b=2;c=3" gives
            // 3 and an empty text gives 0.
            if (step == kBackup && event->result == QLatin1String("PASS"))
                row.detail =
                    tr("已备份 %1 项参数").arg(event->text.isEmpty() ? 0 : event->text.count(';') + 1);
            else if (event->reason.isEmpty())
                row.detail = shortened(event->text);
            else if (event->text.isEmpty())
                row.detail = reasonText(event->reason);
            else
                row.detail =
                    QStringLiteral("%1（%2）").arg(reasonText(event->reason), shortened(event->text));
            break;
        case StationEvent::Kind::Measurement:
            row.step = stepText(step);
            row.failed = !event->measurement.passed();
            row.result = row.failed ? tr("超限") : tr("合格");
            row.detail =
                quantityText(event->measurement.name) + QLatin1Char(' ') + measuredText(event->measurement);
            break;
        case StationEvent::Kind::Note:
            row.step = stepText(step);
            row.detail = shortened(event->text);
            break;
        case StationEvent::Kind::Verdict:
            row.step = tr("结论");
            row.failed = event->result != QLatin1String("PASS");
            row.result = event->result;
            row.detail = event->reason.isEmpty() ? QString() : reasonText(event->reason);
            break;
        }
        rows << row;
    }
    return rows;
}

QString StationForm::quantityText(const QString& name) {
    // Names match by prefix, so gyroBiasX and gyroBiasY both read as the gyro bias entry; a name
    // that matches no prefix is shown as it is.
    static const std::pair<const char*, const char*> words[] = {
        {"accNorm", QT_TR_NOOP("加速度模值")},      {"gyroBias", QT_TR_NOOP("陀螺零偏")},
        {"gyroNoise", QT_TR_NOOP("陀螺噪声")},      {"accNoise", QT_TR_NOOP("加速度噪声")},
        {"frameLoss", QT_TR_NOOP("丢帧")},          {"temperature", QT_TR_NOOP("温度")},
        {"calGyroBias", QT_TR_NOOP("标定陀螺零偏")}};
    for (const auto& [prefix, text] : words) {
        if (name.startsWith(QLatin1String(prefix)))
            return tr(text);
    }
    return name;
}

QString StationForm::limitText(const StationLimit& limit) {
    const auto number = [](double v) { return QString::number(v, 'g', 6); };
    // A symmetric limit reads as one bound: low -0.5 and high 0.5 give "±0.5". Bounds use up to
    // six significant digits.
    if (limit.low && limit.high && *limit.low == -*limit.high)
        return QStringLiteral("±%1").arg(number(*limit.high));
    if (limit.low && limit.high)
        return QStringLiteral("%1 … %2").arg(number(*limit.low), number(*limit.high));
    if (limit.low)
        return QStringLiteral("≥ %1").arg(number(*limit.low));
    if (limit.high)
        return QStringLiteral("≤ %1").arg(number(*limit.high));
    return QString();
}

QString StationForm::measuredText(const StationMeasurement& m) {
    // The axis is the name's last letter for the per-axis figures (gyroBiasX).
    static const QRegularExpression axisName(QStringLiteral("[a-z]([XYZ])$"));
    const QRegularExpressionMatch axis = axisName.match(m.name);
    QString unit = m.unit;
    if (unit == QLatin1String("deg/s"))
        unit = QStringLiteral("°/s");
    else if (unit == QLatin1String("frames"))
        unit = tr("帧");
    QString text = QString::number(m.value, 'g', 4);
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    if (axis.hasMatch())
        text = axis.captured(1) + QLatin1Char(' ') + text;
    if (m.limit.isSet())
        text += tr("（限 %1）").arg(limitText(m.limit));
    return text;
}

QString StationForm::failureText(const StationTile& tile) {
    const QString reason = reasonText(tile.reason);
    // The value is added only when its reason matches the tile's own, so a unit that later fails
    // for another reason (a timeout, say) shows just that reason.
    if (tile.failedMeasurement && tile.failedMeasurement->reason == tile.reason)
        return reason + tr("：") + measuredText(*tile.failedMeasurement);
    return reason;
}

QString StationForm::linkText(const QString& link) {
    // Tiles name links "serial:PORT" or "can:CHANNEL", the records as the unit's command line
    // ("--serial PORT", "--can CHANNEL --plugin P").
    static const QRegularExpression form(
        QStringLiteral("^(?:(serial:|--serial\\s+)|(can:|--can\\s+))(\\S+)"));
    // "serial:/dev/ttyUSB0" gives "ttyUSB0", "serial:COM3" gives "COM3", and "--can 0x51 --plugin
    // P" gives "CAN 0x51"; a link in neither form is returned as given, untrimmed.
    const QRegularExpressionMatch m = form.match(link.trimmed());
    if (!m.hasMatch())
        return link;
    if (!m.captured(2).isEmpty())
        return QStringLiteral("CAN ") + m.captured(3);
    const QString port = m.captured(3);
    return port.startsWith(QLatin1String("/dev/")) ? port.mid(5) : port;
}

QString StationForm::stepText(const QString& step) {
    if (step == QLatin1String("identify"))
        return tr("识别模块");
    if (step == QLatin1String("backup"))
        return tr("备份参数");
    if (step == QLatin1String("flash"))
        return tr("烧写固件");
    if (step == QLatin1String("configure"))
        return tr("写入参数");
    if (step == QLatin1String("calibrate"))
        return tr("标定");
    if (step == QLatin1String("selftest"))
        return tr("自检");
    // An unknown step name is shown as it is.
    return step;
}

QString StationForm::reasonText(const QString& code) {
    static const QHash<QString, const char*> words{
        {"LINK_OPEN", QT_TR_NOOP("无法打开连接")},
        {"NO_VERSION", QT_TR_NOOP("模块无应答")},
        {"LABEL_MISMATCH", QT_TR_NOOP("条码与模块序列号不符")},
        {"BACKUP_FAILED", QT_TR_NOOP("参数备份失败")},
        {"FLASH_SETUP", QT_TR_NOOP("升级方式与连接不符")},
        {"FLASH_FAILED", QT_TR_NOOP("固件烧写失败")},
        {"FLASH_CRC", QT_TR_NOOP("固件校验失败")},
        {"CAL_MOTION", QT_TR_NOOP("标定时模块未保持静止")},
        {"CAL_WRITE", QT_TR_NOOP("标定值写入失败")},
        {"CAL_VERIFY", QT_TR_NOOP("标定未生效，已恢复原值")},
        {"LINK_LOST", QT_TR_NOOP("连接中断")},
        {"NO_STREAM", QT_TR_NOOP("无数据输出")},
        {"ACC_NORM", QT_TR_NOOP("加速度模值超限")},
        {"GYRO_BIAS", QT_TR_NOOP("陀螺零偏超限")},
        {"GYRO_NOISE", QT_TR_NOOP("陀螺噪声超限")},
        {"ACC_NOISE", QT_TR_NOOP("加速度噪声超限")},
        {"FRAME_LOSS", QT_TR_NOOP("丢帧超限")},
        {"TEMPERATURE", QT_TR_NOOP("温度超限")},
        {"VERSION", QT_TR_NOOP("固件版本不符")},
        {"BOARD_CODE", QT_TR_NOOP("板卡代码不符")},
        {"TIMEOUT", QT_TR_NOOP("超时")},
        {"CANCELLED", QT_TR_NOOP("已取消")},
        {"STOPPED", QT_TR_NOOP("已停止")},
        {"INTERRUPTED", QT_TR_NOOP("测试中断")},
    };
    const auto found = words.constFind(code);
    // QT_TR_NOOP only marks the words for translation; tr translates them at lookup, and an
    // unknown code is shown as the code itself.
    return found == words.constEnd() ? code : tr(*found);
}
