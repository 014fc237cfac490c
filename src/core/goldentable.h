#pragma once

// A golden parameter table: the values a module should hold, read from a table export (127 lines
// "index,value", GBK) or from a parameter file ("name:value" lines). Entries the file does not
// name are not in the table; they are never taken as 0. The CRC entry is never taken: the table
// transfer computes it. A value that is not a finite number refuses the file.
//
// Names are those the parameter table page shows or those of parameter files (the import
// dialog's). A name the two give different entries (LOW_POWER_MODE: row 22 on the page, entry 40
// in files) refuses the file unless a line "# names: table" or "# names: file" says which it uses.
// Every other line that is not used is noted with its number and why.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

class GoldenTable {
public:
    struct Entry {
        float value = 0;
        // Half a unit of the last digit the file wrote ("12" 0.5, "0.0125" 0.00005): a value the
        // file rounded to that digit still matches the module's.
        double halfUnit = 0;
        QString text; // the value as the file wrote it, shown beside the module's
    };

    // Either format, told apart by the first line that is not blank. Without the value, error
    // names the file's fault (a malformed export line, or a file that names no parameter).
    static std::optional<GoldenTable> parse(const QByteArray& bytes, QString* error);
    static std::optional<GoldenTable> read(const QString& path, QString* error);
    // From values alone (a table read from a module): each value is meant exactly.
    static GoldenTable fromValues(const QMap<quint32, float>& values);

    // Half a unit of the last digit of a number as written, exponent included; 0 for no number.
    static double halfUnitOfLastDigit(const QString& text);

    bool contains(quint32 index) const { return m_entries.contains(index); }
    Entry entry(quint32 index) const { return m_entries.value(index); }
    const QMap<quint32, Entry>& entries() const { return m_entries; }
    QMap<quint32, float> values() const;
    // Takes the entries of other that this table does not name.
    void addMissing(const GoldenTable& other);
    bool isEmpty() const { return m_entries.isEmpty(); }
    // "line N: why", one per line of the file that was not used, in line order.
    const QStringList& notes() const { return m_notes; }

private:
    static std::optional<GoldenTable> parseExport(const QString& text, QString* error);
    static std::optional<GoldenTable> parseNamed(const QByteArray& bytes, QString* error);

    QMap<quint32, Entry> m_entries;
    QStringList m_notes;
};
