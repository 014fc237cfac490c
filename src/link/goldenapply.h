#pragma once

// A golden table brought to a module: read the module's table and compare it with the golden
// one; write the module's table back with the chosen differing rows changed (only when there is
// something to change); read it again and compare once more. The result tells which rows were
// written and which of them did not take. Runs in the calling thread through ParameterService.

#include "parameterservice.h"

#include "core/goldentable.h"
#include "core/parameterdiff.h"

#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

class GoldenApply {
public:
    struct Result {
        bool ok = false; // the operation ran and every row asked for reads back equal
        QString error;   // why the table could not be read or written; empty otherwise
        ParameterDiff before;
        QList<quint32> written;           // rows changed by the write; empty when nothing was written
        ParameterDiff after;              // after the read-back; equal to before when nothing was written
        QList<quint32> notTaken;          // written rows that still differ after the read-back
        QMap<quint32, float> moduleTable; // the module's table as last read
    };

    explicit GoldenApply(ParameterService& service, double tolerance = ParameterDiff::kDefaultTolerance)
        : m_service(service), m_tolerance(tolerance) {}

    // Reads the module's table and compares it with golden; ok when it could be read.
    Result diff(const GoldenTable& golden);
    // Writes the rows of rows (every differing row when not given) that differ now, then reads
    // back. Rows that no longer differ, or that the file does not name, are not written.
    Result apply(const GoldenTable& golden, const std::optional<QList<quint32>>& rows = std::nullopt);
    // The same with the rows chosen from the comparison just read.
    using RowChoice = std::function<QList<quint32>(const ParameterDiff& before)>;
    Result apply(const GoldenTable& golden, const RowChoice& choose);

private:
    ParameterService& m_service;
    double m_tolerance;
};
