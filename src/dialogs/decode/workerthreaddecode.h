#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

// Decodes one recorded file in the thread it was moved to, reporting progress and status to
// the decoding dialog. One object per decode; the dialog's stop flag, shared because the thread
// may outlive a dialog that closes, stops it before its next byte.
class WorkerThreadDecode : public QObject {
    Q_OBJECT
public:
    explicit WorkerThreadDecode(std::shared_ptr<const std::atomic<bool>> stop, QObject* parent = nullptr);

Q_SIGNALS:
    void SignalDecodeProgressChanged(int percent);
    // Label 0: running status; 1: the decode has ended.
    void SignalLog(uint8_t label, QString str);
    void SignalExitThread();

public Q_SLOTS:
    void slot_do_file_decode(QString src, QString file_to_Name, int decode_type);

private:
    std::shared_ptr<const std::atomic<bool>> m_stop;
};
