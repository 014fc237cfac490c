// The display record: any display.json body reads into non-empty page names, and a record
// written for one page reads back as that page.

#include "fuzzinput.h"

#include "core/displayrecord.h"

#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ExactBytes input(data, size);
    const QStringList names = DisplayRecord::displayListFromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(input.data()), int(input.size())));
    for (const QString& name : names)
        fuzz::check(!name.isEmpty(), "no empty page name");

    // The input as one page name, through the real file; one file for the whole run.
    static QTemporaryDir dir(fuzz::scratchDirTemplate());
    static const DisplayRecord record(dir.filePath(QStringLiteral("display.json")));
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(input.data()), int(input.size()));
    record.writeDisplay(page);
    fuzz::check(record.readDisplayList() == (page.isEmpty() ? QStringList() : QStringList{page}),
                "a stored page reads back");
    return 0;
}
