#include "stationform.h"

#include "link/stationreport.h"
#include "link/stationstore.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace {

const QString kFlash = QStringLiteral("flash");
const QString kSelfTest = QStringLiteral("selftest");

} // namespace

const QStringList& StationForm::steps() {
    static const QStringList list{"identify", "backup", "flash", "configure", "selftest"};
    return list;
}

StationForm::StationForm(const Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {
    connect(&m_engine, &StationEngine::unitReport, this, &StationForm::onReport);
    connect(&m_engine, &StationEngine::unitFinished, this, &StationForm::onFinished);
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
    m_shiftStart = QDateTime::currentDateTimeUtc();
    Q_EMIT recordsChanged();
    return true;
}

bool StationForm::loadRecipe(const QString& path) {
    m_recipePath = path;
    m_recipeErrors.clear();
    m_recipe = StationRecipe::load(path, &m_recipeErrors);
    return m_recipe.has_value();
}

bool StationForm::addTile(const QString& link) {
    StationUnitLink spec;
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

bool StationForm::start(const QString& operatorName) {
    if (!canStart())
        return false;
    QVector<StationUnitLink> units;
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
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles[i].runId = m_engine.runId(i);
    Q_EMIT tilesChanged();
    Q_EMIT runningChanged(true);
    return true;
}

void StationForm::stop(int tile) {
    if (tile < 0 || tile >= m_tiles.size() || m_tiles[tile].state != StationTile::State::Running)
        return;
    m_tiles[tile].state = StationTile::State::Stopping;
    Q_EMIT tileChanged(tile);
    m_engine.stopUnit(tile);
}

void StationForm::stopAll() {
    for (int i = 0; i < m_tiles.size(); ++i)
        stop(i);
}

void StationForm::setProgress(StationTile& tile) {
    const int index = steps().indexOf(tile.step);
    if (index < 0)
        return;
    const int share = 100 / steps().size();
    int within = 0;
    if (tile.step == kFlash) {
        within = tile.flashPercent;
    } else if (tile.step == kSelfTest && m_recipe) {
        const double seconds = double(m_clock.nowMs() - tile.stepStartedMs) / 1000.0;
        within = int(std::min(99.0, 100.0 * seconds / m_recipe->selfTestSeconds));
    }
    tile.progress = std::max(tile.progress, index * share + within * share / 100);
}

void StationForm::refresh() {
    for (int i = 0; i < m_tiles.size(); ++i) {
        StationTile& tile = m_tiles[i];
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
    case StationEvent::Kind::Step:
        tile.step = event.step;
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
        if (m.hasMatch() && tile.step == kFlash) {
            tile.flashPercent = std::min(100, m.captured(1).toInt());
            setProgress(tile);
        }
        break;
    }
    default:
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
    QVector<StationRun> runs = m_engine.records().runsSince(m_shiftStart);
    std::reverse(runs.begin(), runs.end());
    if (runs.size() > kLastUnits)
        runs.resize(kLastUnits);
    return runs;
}

QStringList StationForm::transcript(const QString& runId) {
    return m_engine.records().transcript(runId);
}

bool StationForm::exportReport(const QString& path, const QString& format, QString* error) {
    const std::optional<StationReport::Format> f = StationReport::formatNamed(format);
    if (!f) {
        *error = tr("未知的报告格式：%1").arg(format);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(StationReport::write(m_engine.records(), m_shiftStart, *f).toUtf8()) < 0 ||
        !file.flush()) {
        *error = tr("无法写入%1：%2").arg(path, file.errorString());
        return false;
    }
    return true;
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
    if (step == QLatin1String("selftest"))
        return tr("自检");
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
    return found == words.constEnd() ? code : tr(*found);
}
