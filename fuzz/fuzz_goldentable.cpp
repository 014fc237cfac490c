// Golden parameter files: any bytes read as a table export or a parameter file without a fault;
// what is read names only parameter entries, never the CRC; written back at full precision it
// reads as the same floats, and a table never differs from itself.

#include "fuzzinput.h"

#include "core/goldentable.h"
#include "core/parameterdiff.h"
#include "core/parameterfile.h"

#include <cmath>
#include <cstring>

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
    }
    const QMap<quint32, float> values = table->values();
    const std::optional<GoldenTable> reread =
        GoldenTable::parse(parameterfile::fullPrecisionExport(values), &error);
    fuzz::check(reread.has_value(), "the full-precision file reads back");
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const float again = reread->entry(it.key()).value;
        fuzz::check(std::memcmp(&again, &it.value(), sizeof again) == 0 ||
                        (std::isnan(again) && std::isnan(it.value())),
                    "the same float");
    }
    fuzz::check(ParameterDiff(values, *table).isEqual(), "a table equals itself");
    return 0;
}
