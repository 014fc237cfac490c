#pragma once

// The module's parameter table kept across a firmware upgrade. Before the run the module's
// version and table are read and written to <directory>/<serial number>/<date time>-<firmware
// version>.csv (the table export's "index,value" lines, every value at full precision). After a
// successful run the restarted module's table is compared with that file and the chosen rows
// written back, as a golden file is applied. The firmware's own entries (versions, 0..2) belong to
// the new firmware and are not restored.

#include "goldenapply.h"

#include "core/payloadrecords.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

class ParameterService;

class ParameterBackup {
public:
    // How long the module may take to restart after a run before it answers its version.
    static constexpr int kRestartTimeoutMs = 15000;

    explicit ParameterBackup(ParameterService& service, const QString& directory = defaultDirectory())
        : m_service(service), m_directory(directory) {}

    // Whether a run has one module's table to keep: serial, compatible and CAN runs; not batch runs
    // nor the USB-CAN adapter's own upgrade.
    static bool appliesTo(const UpLoadData& request);
    // "backups" beside the configuration directory.
    static QString defaultDirectory();
    // Rows a restore writes by default: the differing ones (never the firmware's own words).
    static QList<quint32> restorable(const ParameterDiff& diff);

    // Asks the module's version, reads its table and writes the file; false, with the reason in
    // error, when the module does not answer, its table cannot be read or the file not written.
    bool save(QString* error);
    QString path() const { return m_path; }

    // After a successful run: the link reads the restarted module again (within
    // kRestartTimeoutMs), then its table is compared with the saved file.
    GoldenApply::Result compareAfterUpgrade(double tolerance = ParameterDiff::kDefaultTolerance);
    // The same, then rows (restorable() of the comparison when not given) are written back and
    // read again. ok only when every restorable row reads back equal.
    GoldenApply::Result restoreAfterUpgrade(const std::optional<QList<quint32>>& rows = std::nullopt,
                                            double tolerance = ParameterDiff::kDefaultTolerance);

private:
    // The module restarted and answered; the saved file read back. False with the reason.
    bool prepareRestore(GoldenTable* golden, QString* error);

    ParameterService& m_service;
    QString m_directory;
    QString m_path;
};
