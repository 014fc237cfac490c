#include "workerthreaddecode.h"

#include "core/recorddecoder.h"

WorkerThreadDecode::WorkerThreadDecode(std::shared_ptr<const std::atomic<bool>> stop, QObject* parent)
    : QObject(parent), m_stop(std::move(stop)) {}

void WorkerThreadDecode::slot_do_file_decode(QString src, QString file_to_Name, int decode_type) {
    DecodeCallbacks callbacks;
    callbacks.progress = [this](int percent) { Q_EMIT SignalDecodeProgressChanged(percent); };
    callbacks.status = [this](const QString& text) { Q_EMIT SignalLog(0, text); };
    const DecodeOutcome outcome =
        decodeRecordedFile(src, file_to_Name, quint16(decode_type), *m_stop, callbacks);
    // Every decode ends the same way, an unreadable source included, so the dialog always
    // gets its buttons back.
    Q_EMIT SignalLog(1, outcome.finalText);
    Q_EMIT SignalExitThread();
}
