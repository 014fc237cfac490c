/*
 * Brings a module's parameter table in line with a golden table. It reads the table and diffs it,
 * then writes a table in which only the chosen differing rows are changed. It then reads the table
 * again and diffs it a second time, and lists any written row that still differs.
 */
#include "goldenapply.h"

GoldenApply::Result GoldenApply::diff(const GoldenTable& golden) {
    Result result;
    if (!m_service.readTable(&result.moduleTable, &result.error))
        return result;
    result.before = ParameterDiff(result.moduleTable, golden, m_tolerance);
    result.after = result.before;
    result.ok = true;
    return result;
}

GoldenApply::Result GoldenApply::apply(const GoldenTable& golden, const std::optional<QList<quint32>>& rows) {
    // Without an explicit row list, every differing row is written.
    return apply(golden, [&rows](const ParameterDiff& before) { return rows.value_or(before.differing()); });
}

GoldenApply::Result GoldenApply::apply(const GoldenTable& golden, const RowChoice& choose) {
    Result result = diff(golden);
    if (!result.ok)
        return result;
    const QList<quint32> differing = result.before.differing();
    for (quint32 index : choose(result.before)) {
        // Chosen rows that do not differ, and repeated rows, are skipped. For example, a choice of
        // 3, 3 and 7 where only row 3 differs writes just row 3.
        if (differing.contains(index) && !result.written.contains(index))
            result.written << index;
    }
    // When there is nothing to write, no write is made and ok stays true from the diff.
    if (result.written.isEmpty())
        return result;
    // ok is cleared first, so a failed write or re-read returns as a failure with its error set.
    result.ok = false;
    if (!m_service.writeTable(result.before.tableWith(result.written), &result.error))
        return result;
    if (!m_service.readTable(&result.moduleTable, &result.error))
        return result;
    result.after = ParameterDiff(result.moduleTable, golden, m_tolerance);
    const QList<quint32> stillDiffering = result.after.differing();
    for (quint32 index : result.written) {
        if (stillDiffering.contains(index))
            result.notTaken << index;
    }
    result.ok = result.notTaken.isEmpty();
    return result;
}
