// Golden parameter files: any bytes read as a table export or a parameter file without a fault;
// what is read names only parameter entries, never the CRC, and holds only finite values; written back at
// full precision it reads as the same floats, and a table never differs from itself. Against any module table
// the diff has a row per compared entry, and the module with the differing rows written from the file no
// longer differs.

#include "fuzzinput.h"

#include "core/goldentable.h"
#include "core/parameterdiff.h"
#include "core/parameterfile.h"

#include <cmath>
#include <cstring>

namespace {

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ExactBytes input(data, size);
    QString error;
    const std::optional<GoldenTable> table = GoldenTable::parse(
        QByteArray(reinterpret_cast<const char*>(input.data()), int(input.size())), &error);
    fuzz::check(table.has_value() == error.isEmpty(), "a table or a reason");
    if (!table)
        return 0;
    fuzz::check(!table->isEmpty(), "a table names a parameter");
    for (auto it = table->entries().cbegin(); it != table->entries().cend(); ++it) {
        fuzz::check(it.key() < quint32(ParameterDiff::kCompared), "no CRC or foreign index");
        fuzz::check(it.value().halfUnit >= 0 && !std::isnan(it.value().halfUnit), "a half unit");
        fuzz::check(std::isfinite(it.value().value), "a finite value");
    }
    const QMap<quint32, float> values = table->values();
    const std::optional<GoldenTable> reread =
        GoldenTable::parse(parameterfile::fullPrecisionExport(values), &error);
    fuzz::check(reread.has_value(), "the full-precision file reads back");
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const float again = reread->entry(it.key()).value;
        fuzz::check(sameBits(again, it.value()) || (std::isnan(again) && std::isnan(it.value())),
                    "the same float");
    }
    fuzz::check(ParameterDiff(values, *table).isEqual(), "a table equals itself");

    // A module table drawn from the input: some entries the file's value, some one step off,
    // some anything at all.
    fuzz::Draw draw(data, size);
    QMap<quint32, float> module;
    for (quint32 index = 0; index <= quint32(ParameterDiff::kCompared); ++index) {
        const quint64 r = draw.next();
        const float file = values.value(index, 0.0f);
        float any;
        const quint32 bits = quint32(r >> 32);
        std::memcpy(&any, &bits, sizeof any);
        module.insert(index, (r & 3) == 0   ? file
                             : (r & 3) == 1 ? std::nextafter(file, (r & 4) ? INFINITY : -INFINITY)
                                            : any);
    }
    const ParameterDiff diff(module, *table);
    fuzz::check(diff.rows().size() == ParameterDiff::kCompared, "a row per compared entry");
    for (const ParameterDiff::Row& row : diff.rows()) {
        fuzz::check((row.state == ParameterDiff::State::NotInFile) == !table->contains(row.index),
                    "a row is missing from the file exactly when the file does not name it");
        fuzz::check(std::isfinite(row.moduleValue) || row.state != ParameterDiff::State::Equal,
                    "a module value that is not a finite number never matches");
    }
    const QMap<int, float> written = diff.tableWith(diff.differing());
    QMap<quint32, float> readBack;
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        if (!diff.differing().contains(quint32(it.key())))
            fuzz::check(sameBits(it.value(), module.value(quint32(it.key()))),
                        "an unticked row keeps the module's value");
        readBack.insert(quint32(it.key()), it.value());
    }
    fuzz::check(ParameterDiff(readBack, *table).isEqual(), "the differing rows written, nothing differs");
    return 0;
}
