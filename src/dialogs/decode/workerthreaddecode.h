#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

// Decodes one recorded file in the thread it was moved to, reporting progress and status to
// the decoding dialog. One object per decode; the process-wide exiting flag stops it.
class WorkerThreadDecode : public QObject {
    Q_OBJECT
public:
    explicit WorkerThreadDecode(QObject* parent = nullptr);

Q_SIGNALS:
    void SignalDecodeProgressChanged(int percent);
    // Label 0: running status; 1: the decode has ended.
    void SignalLog(uint8_t label, QString str);
    void SignalExitThread();

public Q_SLOTS:
    void slot_do_file_decode(QString src, QString file_to_Name, int decode_type);
};
