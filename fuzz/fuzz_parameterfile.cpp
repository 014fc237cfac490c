// The parameter import file: any bytes read into name:value pairs without a fault, and the
// pairs written back as a file read again as the same pairs.

#include "fuzzinput.h"

#include "core/parameterfile.h"

#include <QBuffer>
#include <cmath>

namespace {

QMap<QString, float> parse(const QByteArray& bytes) {
    QByteArray content = bytes;
    QBuffer device(&content);
    device.open(QIODevice::ReadOnly);
    return parameterfile::parseNamedValues(device).values();
}

bool sameValue(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ExactBytes input(data, size);
    const QMap<QString, float> values =
        parse(QByteArray(reinterpret_cast<const char*>(input.data()), int(input.size())));

    QByteArray file;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        fuzz::check(it.key() == it.key().simplified(), "names are simplified");
        file += it.key().toUtf8() + ':' + QByteArray::number(double(it.value()), 'g', 9) + '\n';
    }
    const QMap<QString, float> reread = parse(file);
    fuzz::check(reread.keys() == values.keys(), "written names read back");
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        fuzz::check(sameValue(reread.value(it.key()), it.value()), "written values read back");
    return 0;
}
