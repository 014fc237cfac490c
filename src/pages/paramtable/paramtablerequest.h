#pragma once

// The parameter table page's requests, apart from any widget: the guards of the three buttons,
// the request it marks as running meanwhile (a time-out stops the link's table transfer),
// whether a complete table is shown (a write is allowed only then), the status text, and the
// request time-out. The transfer reports progress through the table read and write page messages;
// every one restarts the time-out, so a transfer only times out after kTimeoutMs without news.
// The time-out runs on a Timer the owner provides, so tests step it instead of waiting.
// AllParameterWidget is the view: it asks here first, sends what is allowed and shows status().

#include "link/parameterservice.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class ParamTableRequest {
public:
    static constexpr int kTimeoutMs = 3000;

    // The request time-out: its owner calls timeOut() once kTimeoutMs have passed since the last
    // restart without a stop.
    class Timer {
    public:
        virtual ~Timer() = default;
        virtual void restart() = 0;
        virtual void stop() = 0;
    };

    enum class Refusal { None, NotConnected, Busy, TableNotLoaded };

    explicit ParamTableRequest(Timer& timer);

    // The guards shared by refresh, write and restore: a module heard since the link opened,
    // and no request running.
    static Refusal checkCanRequest();

    // A refresh: the shown values are blanked, so a write waits for the table that follows.
    void beginRead();
    // A write, refused with TableNotLoaded unless a complete table was shown since the last
    // write. Once begun the table must be refreshed again before the next write.
    Refusal beginWrite();
    // Restoring the defaults is busy only while the user is asked and the command goes out.
    // The module does not answer it, so no time-out runs for it: confirmed or not, the request
    // ends in endRestore().
    void beginRestore();
    void restoreSent();
    void endRestore();

    // The timer ran out: the worker's read or write loop is told to stop.
    void timeOut();
    // A table read event (PageMessage::TableRead) or write event (PageMessage::TableWrite) with
    // its code and payload. Returns the table when the event delivered one; it is then loaded.
    std::optional<QMap<quint32, float>> takeEvent(int pageMessage, int code, const QVariant& payload);

    // The value column of the table rows: each value with five decimals, 0 where one is missing.
    static QStringList valueTexts(const QMap<quint32, float>& table);
    // The table a write sends from the value column (rows 0..126, each text as a float).
    static QMap<int, float> tableToWrite(const QStringList& valueTexts);
    // The rows 0..126 whose text is no finite number: a write must not start while there are any
    // (an unreadable cell would go out as 0).
    static QList<int> invalidRows(const QStringList& valueTexts);

    const QString& status() const { return m_status; }
    bool tableLoaded() const { return m_tableLoaded; }

private:
    void setStatus(const QString& text) { m_status = text; }
    // The running request is over: no time-out, the buttons free again.
    void end();

    Timer& m_timer;
    std::optional<ParameterService::RunningRequest> m_running;
    bool m_tableLoaded = false;
    QString m_status;
};
