#include "parameterdiff.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Entries that hold a code, not a measurement, by their parameter-file names: versions (0-2),
// baud rate (3), mounting code (4), zero-bias switch (5), range limit and check flag (6, 7),
// orientation and attitude types (11, 15), sensor ranges (19, 20), output rate (21), interface
// and mask settings (22-33), flags, modes, bus identifiers and rates (37, 38, 40-48, 50-58, 61-64),
// and the verification words and flags of the filter blocks (86, 102, 103, 105). Reserved
// entries, biases, angles, temperatures and thresholds are measured values.
const QSet<quint32>& integerCoded() {
    static const QSet<quint32> codes = [] {
        QSet<quint32> set;
        for (const auto& [first, last] : std::initializer_list<std::pair<quint32, quint32>>{{0, 7},
                                                                                            {11, 11},
                                                                                            {15, 15},
                                                                                            {19, 33},
                                                                                            {37, 38},
                                                                                            {40, 48},
                                                                                            {50, 58},
                                                                                            {61, 64},
                                                                                            {86, 86},
                                                                                            {102, 103},
                                                                                            {105, 105}}) {
            for (quint32 index = first; index <= last; ++index)
                set.insert(index);
        }
        return set;
    }();
    return codes;
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

ParameterDiff::ParameterDiff(const QMap<quint32, float>& module, const GoldenTable& golden,
                             double tolerance) {
    m_rows.reserve(kCompared);
    for (quint32 index = 0; index < quint32(kCompared); ++index) {
        Row row;
        row.index = index;
        row.moduleValue = module.value(index, 0.0f);
        if (golden.contains(index)) {
            const GoldenTable::Entry file = golden.entry(index);
            row.fileValue = file.value;
            if (matches(index, row.moduleValue, file, tolerance))
                row.state = State::Equal;
            else
                row.state = index < kFirstWritable ? State::FirmwareOwn : State::Differs;
        }
        m_rows << row;
    }
}

bool ParameterDiff::isIntegerCoded(quint32 index) {
    return integerCoded().contains(index);
}

bool ParameterDiff::matches(quint32 index, float module, const GoldenTable::Entry& file, double tolerance) {
    // A module entry that is not a finite number is spoilt, whatever the file wants; and the
    // tolerance below, scaled by an infinite value, would take any value for it.
    if (!std::isfinite(module) || !std::isfinite(file.value))
        return false;
    if (sameBits(module, file.value) || module == file.value)
        return true;
    if (isIntegerCoded(index))
        return false;
    const double a = module;
    const double b = file.value;
    const double allowed = std::max(tolerance * std::max(std::fabs(a), std::fabs(b)), file.halfUnit);
    return std::fabs(a - b) <= allowed;
}

QList<quint32> ParameterDiff::differing() const {
    QList<quint32> rows;
    for (const Row& row : m_rows) {
        if (row.state == State::Differs)
            rows << row.index;
    }
    return rows;
}

QList<quint32> ParameterDiff::firmwareOwn() const {
    QList<quint32> rows;
    for (const Row& row : m_rows) {
        if (row.state == State::FirmwareOwn)
            rows << row.index;
    }
    return rows;
}

QMap<int, float> ParameterDiff::tableWith(const QList<quint32>& rows) const {
    QMap<int, float> table;
    for (const Row& row : m_rows)
        table.insert(int(row.index), row.moduleValue);
    for (quint32 index : rows) {
        if (index < quint32(m_rows.size()) && m_rows[int(index)].state == State::Differs)
            table.insert(int(index), m_rows[int(index)].fileValue);
    }
    return table;
}
