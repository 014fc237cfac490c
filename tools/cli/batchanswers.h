#pragma once

// What `upgrade --mode batch` adds to an upgrade run: it answers the run's question whether
// the number of modules found is right (yes without an expected count or when it matches),
// and keeps the bus modules the run reports, to print one line for each at the end.

#include <QObject>
#include <QTextStream>
#include <QVector>
#include <optional>

class BatchAnswers : public QObject {
public:
    // Listens to the receive hub from now on; expected: the count given with --expect.
    BatchAnswers(std::optional<quint32> expected, QTextStream& err);

    // "<bus ID> upgraded" or "<bus ID> not upgraded" for each module found; true when every
    // module found was upgraded.
    bool printModules(QTextStream& out, QTextStream& err) const;

private:
    void onPageMessage(int id, const QVariant& var1, const QVariant& var2);

    const std::optional<quint32> m_expected;
    QTextStream& m_err;
    quint32 m_found = 0;
    QVector<quint32> m_ids;
    QVector<bool> m_upgraded;
};
