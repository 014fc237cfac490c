/*
 * Holds the page's combo lists and converts between a form and the module's float record. refusal
 * checks a form in a fixed order and returns the first message. record encodes a form that passed,
 * and display turns a received record into combo indexes and texts. Every list has kNotChosen at
 * index 0, and the stream, baud and rate lists end with kCustom; the index constants below depend
 * on both. Read and write clicks each keep their own time of the last accepted click.
 */
#include "imuparameterform.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <atomic>
#include <limits>

namespace {

// Clicks of the same kind closer together than this are dropped.
constexpr qint64 kClickSpacingMs = 500;
// Record values for the auto-bias and stream choices. display compares received values with these
// exactly, with no tolerance.
constexpr float kGyroBiasOff = 0.0f;
constexpr float kGyroBiasOn = 10.0f;
constexpr float kStreamCommandMode = 100.0f;
constexpr float kStreamAhrs = 1.0f;
constexpr float kBaudLimitedTo100Hz = 115200.0f;
constexpr float kMaxRateAt115200 = 100.0f;

// Positions in the combo lists, after "N/A".
enum StreamEntry { CommandModeEntry = 1, AhrsStreamEntry = 2, OtherEntry = 3 };
enum GyroBiasEntry { GyroBiasOffEntry = 1, GyroBiasOnEntry = 2 };

QString tr(const char* text) {
    return QCoreApplication::translate("ImuParameterForm", text);
}

// Accepts only unsigned whole numbers: "115200" and "007" pass, while "", "12.5" and "-5" fail.
bool isDigits(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]\\d*$"));
    return digits.match(text).hasMatch();
}

// The entry whose number equals the value as an unsigned integer, else the value gets an entry
// of its own between the fixed numbers and "Custom".
ImuParameterForm::ComboShown numberShown(float value, const QStringList& current,
                                         const QStringList& fixedNumbers) {
    const bool representable = value >= 0.0f && value < 4294967296.0f;
    if (representable) {
        for (int i = 0; i < current.size(); ++i) {
            bool ok = false;
            const double entry = current[i].toDouble(&ok);
            if (ok && entry >= 0 && entry < 4294967296.0 && quint32(entry) == quint32(value))
                return {current, i};
        }
    }
    // An unmatched value rebuilds the list from the fixed numbers. For a baud of 57600 the list
    // becomes N/A, six bauds, "57600", Custom, and the index is 6 + 1 = 7. A number added by an
    // earlier read is dropped here.
    QStringList entries{ImuParameterForm::kNotChosen};
    entries << fixedNumbers << ImuParameterForm::shownNumber(value) << ImuParameterForm::kCustom;
    return {entries, int(fixedNumbers.size()) + 1};
}

// Entry index of a received value that names its entry directly; -1 when there is none.
int entryIndex(qint64 index, int count) {
    return index >= 0 && index < count ? int(index) : -1;
}

// The time is stored only for an accepted click, so dropped clicks do not extend the wait.
bool acceptClick(std::atomic<qint64>& last, qint64 nowMs) {
    if (nowMs - last.load() < kClickSpacingMs)
        return false;
    last = nowMs;
    return true;
}

const QStringList kFixedBauds{"9600", "115200", "230400", "460800", "921600", "1500000"};
const QStringList kFixedUpdateRates{"1", "10", "50", "100", "200", "500", "1000"};

} // namespace

const QString ImuParameterForm::kNotChosen = QStringLiteral("N/A");
const QString ImuParameterForm::kCustom = QStringLiteral("Custom");

QStringList ImuParameterForm::streamStateEntries() {
    return {kNotChosen, tr("命令模式"), tr("AHRS数据流"), tr("其它"), kCustom};
}

QStringList ImuParameterForm::baudEntries() {
    return QStringList{kNotChosen} << kFixedBauds << kCustom;
}

QStringList ImuParameterForm::updateRateEntries() {
    return QStringList{kNotChosen} << kFixedUpdateRates << kCustom;
}

QStringList ImuParameterForm::filterEntries() {
    return {kNotChosen,     "LPF_IIR_0.2Hz", "LPF_IIR_1Hz",  "LPF_IIR_2Hz",  "LPF_IIR_5Hz",
            "LPF_IIR_10Hz", "LPF_IIR_15Hz",  "LPF_IIR_20Hz", "LPF_IIR_25Hz", "LPF_IIR_30Hz",
            "LPF_IIR_35Hz", "LPF_IIR_40Hz",  "no filter"};
}

QStringList ImuParameterForm::gyroBiasEntries() {
    return {kNotChosen, tr("关闭"), tr("开启")};
}

// The rules run in this order, and only the first failure is reported.
QString ImuParameterForm::refusal(const Form& form) {
    if (form.streamState.notChosen())
        return tr("请选择初始数据流模式");
    if (form.baud.notChosen())
        return tr("请选择波特率");
    if (form.baud.custom() && !isDigits(form.baud.text))
        return tr("请保证输入自定义波特率为纯数字");
    // Only the explicit off and on entries pass; N/A at index 0 is refused.
    if (form.gyroBias.index != GyroBiasOffEntry && form.gyroBias.index != GyroBiasOnEntry)
        return tr("请选自动扣陀螺零偏开关值");
    if (form.updateRate.custom() && !isDigits(form.updateRate.text))
        return tr("请保证输入自定义更新率为纯数字");
    // The texts are compared as numbers, so a typed custom "115200" is caught as well. A rate of
    // 200 with that baud is refused, and 100 passes.
    if (form.baud.text.toFloat() == kBaudLimitedTo100Hz && form.updateRate.text.toFloat() > kMaxRateAt115200)
        return tr("115200最大ODR只支持100Hz");
    if (form.accelFilter.notChosen() || form.gyroFilter.notChosen())
        return tr("请选择滤波器");
    return QString();
}

ImuParamData ImuParameterForm::record(const Form& form) {
    ImuParamData data;
    float* v = data.values;
    v[BaudRate] = form.baud.text.toFloat();
    v[GyroBiasAuto] = form.gyroBias.index == GyroBiasOnEntry ? kGyroBiasOn : kGyroBiasOff;
    for (int axis = 0; axis < 3; ++axis) {
        v[GyroBiasX + axis] = form.gyroBiasValues[axis].toFloat();
        v[InstallAngleX + axis] = form.installAngles[axis].toFloat();
    }
    v[UpdateRate] = form.updateRate.text.toFloat();
    switch (form.streamState.index) {
    case AhrsStreamEntry:
        v[StreamState] = kStreamAhrs;
        break;
    case CommandModeEntry:
    case OtherEntry:
        v[StreamState] = kStreamCommandMode;
        break;
    default: // "Custom"
        v[StreamState] = form.streamState.text.toFloat();
        break;
    }
    // The accelerometer entry goes in the high four bits and the gyro entry in the low four, both
    // shifted down by one for N/A. For example, accel entry 3 and gyro entry 1 give 2*16 + 0 = 32,
    // and the largest, 12 and 12, give 11*16 + 11 = 187.
    v[FilterCode] = float(((form.accelFilter.index - 1) * 16 + (form.gyroFilter.index - 1)) & 0xFF);
    v[CanId] = form.canId.toFloat();
    v[CoordinateCode] = float(form.coordinateCode);
    return data;
}

ImuParameterForm::Display ImuParameterForm::display(const ImuParamData& record,
                                                    const QStringList& currentBaudEntries,
                                                    const QStringList& currentUpdateRateEntries) {
    const float* v = record.values;
    Display shown;
    if (v[StreamState] == kStreamAhrs)
        shown.streamStateIndex = AhrsStreamEntry;
    else if (v[StreamState] == kStreamCommandMode)
        shown.streamStateIndex = CommandModeEntry;
    else
        shown.streamStateIndex = OtherEntry;
    shown.baud = numberShown(v[BaudRate], currentBaudEntries, kFixedBauds);
    shown.updateRate = numberShown(v[UpdateRate], currentUpdateRateEntries, kFixedUpdateRates);

    // Negative codes are clamped to 0 before conversion. Code 32 decodes to gyro entry 32 % 16 + 1
    // = 1 and accel entry 32 / 16 + 1 = 3. Code 255 gives 16 for both, which is past the 13
    // entries, so both come out as -1 and show no entry.
    const quint32 filterCode = quint32(qMax(0.0f, v[FilterCode]));
    const int filterCount = int(filterEntries().size());
    shown.gyroFilterIndex = entryIndex(filterCode % 16 + 1, filterCount);
    shown.accelFilterIndex = entryIndex(filterCode / 16 + 1, filterCount);

    // A value that is neither the off nor the on value is used directly as an entry index: 2.0
    // selects entry 2, and 5.0 gives -1.
    if (v[GyroBiasAuto] == kGyroBiasOff)
        shown.gyroBiasIndex = GyroBiasOffEntry;
    else if (v[GyroBiasAuto] == kGyroBiasOn)
        shown.gyroBiasIndex = GyroBiasOnEntry;
    else
        shown.gyroBiasIndex = entryIndex(qint64(v[GyroBiasAuto]), int(gyroBiasEntries().size()));

    for (int axis = 0; axis < 3; ++axis) {
        shown.gyroBiasValues[axis] = shownNumber(v[GyroBiasX + axis]);
        shown.installAngles[axis] = shownNumber(v[InstallAngleX + axis]);
    }
    shown.coordinate = shownNumber(v[CoordinateCode]);
    shown.canId = shownNumber(v[CanId]);
    // A negative code becomes 0 here, and the chooser ignores any code that does not give an X
    // direction.
    shown.coordinateCode = quint32(qMax(0.0f, v[CoordinateCode]));
    return shown;
}

QString ImuParameterForm::shownNumber(float value) {
    // Six significant digits: 115200 stays "115200", but 2000000 becomes "2e+06".
    return QString::number(double(value), 'g', 6);
}

bool ImuParameterForm::acceptReadClick(qint64 nowMs) {
    // The start value lies far enough in the past that the first click always passes, and now
    // minus it cannot overflow.
    static std::atomic<qint64> lastReadClick{std::numeric_limits<qint64>::min() / 2};
    return acceptClick(lastReadClick, nowMs);
}

// Writes have their own clock, so a recent read click does not hold back a write.
bool ImuParameterForm::acceptWriteClick(qint64 nowMs) {
    static std::atomic<qint64> lastWriteClick{std::numeric_limits<qint64>::min() / 2};
    return acceptClick(lastWriteClick, nowMs);
}
