// The serial assistant's command file: any bytes read into lists that match the object they
// came from, and the lists written back read again as the same lists.

#include "fuzzinput.h"

#include "core/atcommandfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextCodec>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ExactBytes input(data, size);
    bool isObject = false;
    const QJsonObject object = atcommandfile::objectFromBytes(
        QByteArray::fromRawData(reinterpret_cast<const char*>(input.data()), int(input.size())), &isObject);
    fuzz::check(isObject || object.isEmpty(), "no object read from bytes that hold none");
    const atcommandfile::CommandLists lists = atcommandfile::listsFromObject(object);
    fuzz::check(lists.commands.size() <= lists.rows, "no more commands than rows");
    fuzz::check(lists.rows == object.value(atcommandfile::kCommandsKey).toArray().size(),
                "rows are the command array's length");

    // Written as the store writes a whole file: the lists as arrays, in GBK.
    QJsonObject written;
    written.insert(atcommandfile::kCommandsKey, QJsonArray::fromStringList(lists.commands));
    written.insert(atcommandfile::kDescriptionsKey, QJsonArray::fromStringList(lists.descriptions));
    QTextCodec* gbk = QTextCodec::codecForName(atcommandfile::kCodec);
    const QString text = QString::fromUtf8(QJsonDocument(written).toJson(QJsonDocument::Indented));
    // Text GBK cannot hold is changed by the writing already; only text it holds must come back.
    if (!gbk->canEncode(text))
        return 0;
    bool reread = false;
    const atcommandfile::CommandLists again =
        atcommandfile::listsFromObject(atcommandfile::objectFromBytes(gbk->fromUnicode(text), &reread));
    fuzz::check(reread && again.commands == lists.commands && again.descriptions == lists.descriptions,
                "written lists read back unchanged");
    return 0;
}
