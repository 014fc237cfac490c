#pragma once

// The protocol worker: turns frames into page messages and runs the command sequences
// that pages request (parameter get/set/store, raw long commands). The parameter table
// transfer and the recording files are classes of their own that it owns and feeds.
// Runs in the link worker's thread.

#include "linkworker.h"
#include "parameterlinkstate.h"
#include "paramtabletransfer.h"
#include "recordingfiles.h"
#include "upgradeengine.h"

#include "core/pacing.h"

#include <QList>
#include <QSet>
#include <QVariant>
#include <memory>

class ImuLinkWorker : public LinkWorker, private ParamTableTransfer::Link, private UpgradeEngine::Link {
    Q_OBJECT
public:
    explicit ImuLinkWorker(QObject* parent = nullptr);
    ~ImuLinkWorker() override;

    void ParseByte(quint8 byte) override;
    // The bytes of one read, in order; frames complete and are dispatched on the way.
    void parseBytes(const QByteArray& bytes) override;
    UpgradeReplySlots* ReplySlots() override { return &m_replySlots; }
    void PrintParseState() override;
    void endRecordings() override;
    // One recording on (a new file at path) or off; the main one takes text rows on a CAN link.
    void switchRecording(RecordingFiles::Slot slot, bool on, const QString& path);
    // What parameter requests made in other threads share with this link. Safe from any thread.
    std::shared_ptr<ParameterLinkState> parameterState() const { return m_parameterState; }

public Q_SLOTS:
    void slot_on_read_data() override;
    void SendMessageToIMU(int id, QVariant var1, QVariant var2);
    void PCanWriteFile(AhrsData ahrsdata, int16_t index);

private:
    // Frames: the parser cuts them out, the dispatcher routes each to its handler.
    void parse(const quint8* data, int count);
    void DispatchFrame();
    void storeUpgradeReply(quint16 id, const quint8* payload, quint32 length);
    void onAhrsFrame(const quint8* payload, quint32 length);
    void onVersion(const quint8* payload, quint32 length);
    // What a recording started now says about the module and the link.
    RecordingSidecar sidecar() const;
    void onParameterMessage(float value, quint32 index);
    void onAck(quint16 command, quint16 result);

    // Worker messages: runMessage routes each to its sequence.
    void runMessage(int id, const QVariant& var1, const QVariant& var2);
    bool getParameter(quint32 index);
    bool setParameter(float value, quint32 index);
    // Sends a parameter command until the device acknowledges its index or the time passes.
    bool sendUntilAcknowledged(const QVariantList& command, quint32 index, quint32 firstPauseMs,
                               int timeoutMs);
    void readData();
    void writeData(const ImuParamData& data);
    bool storeToFlash(int timeoutMs, int pauseMs);

    void notifyStatus(const QString& text);
    // Worker message 7: the upgrade engine runs here, in this thread, to its end.
    void runUpgrade(const UpLoadData& request, FlashControlPtr control);

    // What the parameter table transfer uses of the link.
    void sendLongCommand(quint16 id, float p1, quint32 p3) override;
    void sendLongCommands(quint16 id, int times, int pauseMs) override;
    void pollPort() override;
    void postToPages(int id, const QVariant& var1, const QVariant& var2) override;
    void detachReader() override;
    void attachReader() override;

    // What the upgrade engine uses of the link.
    void sendBytes(const QByteArray& bytes) override;
    void sendLongFrame(const QByteArray& frame) override;
    void sendUserConfig(quint8 cmd, float param) override;
    bool waitForBytes(int ms) override;
    qint64 bytesAvailable() override;
    QByteArray readBytes(qint64 max) override;
    quint32 pendingFrameLength() override;
    void resetParser() override;
    UpgradeReplySlots* replySlots() override { return &m_replySlots; }
    void setBaudRate(qint32 baud) override;
    void restartTimers() override;
    bool reopen(qint32 baud) override;
    void closePort() override;
    QString linkError() override;
    LinkContext* linkContext() override { return m_context.get(); }
    // Ends a run: the readers the run detached listen again on whatever link is still open.
    void reattachReadersAfterUpgrade();
    // Whether a request would write to the link; none may while the upgrade engine speaks to
    // the bootloader.
    static bool writesToLink(int id);

    UpgradeReplySlots m_replySlots;
    // The control of the run this worker carries now or carried last.
    FlashControlPtr m_upgradeControl;
    VersionPayload m_version;
    AhrsData m_ahrs;
    AckSlot m_ack;
    // The pauses and time-outs of the waiting sequences, read as each request starts.
    Pacing m_pacing;
    quint32 m_getFailures = 0;
    ImuParamData m_params;
    QSet<quint32> m_receivedIndexes;
    int m_expectedParams = 6;
    qint64 m_collectDeadline = 0;
    const std::shared_ptr<ParameterLinkState> m_parameterState = std::make_shared<ParameterLinkState>();
    ParamTableTransfer m_tableTransfer{*this, m_parameterState->abortTransfer};
    RecordingFiles m_recordings;

    // A waiting sequence that arrives while another waits runs after it, so two sequences never
    // share the acknowledge result.
    bool m_runningMessage = false;
    QList<std::tuple<int, QVariant, QVariant>> m_heldMessages;
};
