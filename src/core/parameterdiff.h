#pragma once

// A module's parameter table against a golden table, entry by entry (0..125; the CRC entry is
// never compared). Entries that hold codes (baud rate, rates, modes, masks, flags, identifiers,
// versions) compare exactly: a code one off is another setting at any tolerance. Measured
// values (biases, angles, temperatures, thresholds, filter constants) match within a relative
// tolerance or within half a unit of the last digit the file wrote, so a module's own export,
// which rounds most entries to whole numbers, never differs from the module.

#include "goldentable.h"

#include <QList>
#include <QMap>
#include <QVector>

class ParameterDiff {
public:
    static constexpr double kDefaultTolerance = 1e-6;
    // Entries compared: all but the CRC in the last one.
    static constexpr int kCompared = 126;

    // The version words (software, hardware, parameter version) are the firmware's own: a file
    // saved under another firmware holds other ones, which are shown and never written.
    static constexpr quint32 kFirstWritable = 3;

    // FirmwareOwn: a version word that differs from the file's.
    enum class State { Equal, Differs, NotInFile, FirmwareOwn };
    struct Row {
        quint32 index = 0;
        State state = State::NotInFile;
        float moduleValue = 0;
        float fileValue = 0; // meaningful unless NotInFile
    };

    ParameterDiff() = default;
    ParameterDiff(const QMap<quint32, float>& module, const GoldenTable& golden,
                  double tolerance = kDefaultTolerance);

    static bool isIntegerCoded(quint32 index);
    // Whether a module value matches a file entry at this index.
    static bool matches(quint32 index, float module, const GoldenTable::Entry& file, double tolerance);

    const QVector<Row>& rows() const { return m_rows; }
    // Rows that differ and may be written; the version words are never among them.
    QList<quint32> differing() const;
    bool isEqual() const { return differing().isEmpty(); }
    QList<quint32> firmwareOwn() const;

    // The module's table with these rows set to the file's values, as a table write takes it
    // (rows not in the file keep the module's value).
    QMap<int, float> tableWith(const QList<quint32>& rows) const;

private:
    QVector<Row> m_rows;
};
