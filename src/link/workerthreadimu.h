#pragma once

// The protocol worker: turns frames into page messages and runs the command sequences
// that pages request (parameter get/set/store, the parameter table transfer, raw long
// commands, recording files). Runs in the link worker's thread.

#include "workerthread.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QVariant>

class QFile;

class WorkerThreadImu : public WorkerThread {
    Q_OBJECT
public:
    explicit WorkerThreadImu(QObject* parent = nullptr);
    ~WorkerThreadImu() override;

    void ParseByte(quint8 byte) override;
    // The bytes of one read, in order; frames complete and are dispatched on the way.
    void parseBytes(const QByteArray& bytes);
    UpgradeReplySlots* ReplySlots() override { return &m_replySlots; }
    void PrintParseState() override;

    static constexpr int kTableSize = 127;
    // CRC of the table's parameters (entries 0..125 as little-endian f32), kept in entry 126.
    static quint32 tableCrc(const QMap<quint32, float>& table);

public Q_SLOTS:
    void slot_on_read_data() override;
    void SendMessageToIMU(int id, QVariant var1, QVariant var2);
    void PCanWriteFile(AhrsData ahrsdata, int16_t index);

private:
    struct Recording {
        QFile* file = nullptr;
        bool raw = false;
        bool text = false;
    };
    enum RecordingSlot { MainRecording, PeopleNavRecording, AssistantRecording, Imu33Recording, RecordingCount };

    void DispatchFrame();
    void runMessage(int id, const QVariant& var1, const QVariant& var2);
    void onParameterMessage(float value, quint32 index);
    void onTableEntry(float value, quint32 index);

    bool getParameter(quint32 index);
    bool setParameter(float value, quint32 index);
    void readData();
    void writeData(const ImuParamData& data);
    bool storeToFlash(int timeoutMs, int stepMs);
    void readTable();
    void writeTable(const QMap<int, float>& values);
    // Runs the data-ready handler once: the table write reads the port itself.
    void poll();
    // A sequence that waits ends the process when the program is quitting.
    void exitIfClosing();

    void switchRecording(RecordingSlot slot, bool on, const QString& path, bool withText);
    void writeRaw(const QByteArray& bytes);
    void notifyStatus(const QString& text);
    void emitToPages(int id, const QVariant& var1 = QVariant(), const QVariant& var2 = QVariant());

    UpgradeReplySlots m_replySlots;
    VersionPayload m_version;
    AhrsData m_ahrs;
    AhrsArrayData m_array;
    quint32 m_ackResult = 0;
    quint32 m_tableAckResult = 0;
    quint32 m_getFailures = 0;
    ImuParamData m_params;
    QSet<quint32> m_receivedIndexes;
    int m_expectedParams = 6;
    qint64 m_collectDeadline = 0;
    quint32 m_tableMode = 0;
    QMap<quint32, float> m_table;
    int m_expectedEntries = kTableSize;
    Recording m_recordings[RecordingCount];

    // Requests that arrive while a sequence waits run after it, so two sequences never
    // share the acknowledge result.
    bool m_runningMessage = false;
    QList<std::tuple<int, QVariant, QVariant>> m_heldMessages;
};
