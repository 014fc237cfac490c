#pragma once

// What every live data page does alike, apart from its own form: the recording toggle of the
// received stream (refused before the module was heard and while a recording replays, a
// question before stopping where the page asks one, a name proposed from the serial number and
// the time, the last directory remembered), the worker's report that a recording failed, the
// link closing, and the plots' zoom holds and range timers (LivePageTimers). A replay reaches
// the page through the same messages a link sends, so it goes through here as a link does.
// The page shows what recordingShown() tells and draws the ranges on timers().autoRangeDue().

#include "core/clock.h"
#include "core/livepagetimers.h"
#include "link/recordingfiles.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <atomic>

class QWidget;

class LivePageHelper : public QObject {
    Q_OBJECT
public:
    struct Recording {
        int workerMessage = 0;                            // opens (a path) or closes (empty) the page's file
        RecordingFiles::Slot slot = RecordingFiles::Main; // the serving link's recording it switches
        bool confirmStop = true;                          // ask before stopping
        bool keepDirectory = true;     // propose the last directory, remember the chosen one
        bool followsLink = false;      // the link closing stops the recording and the timers
        const char* logName = nullptr; // names the recording in the log when the user starts or stops it
    };

    LivePageHelper(QWidget* page, int plotCount, const Recording& recording,
                   const Clock& clock = Clock::system());

    LivePageTimers& timers() { return m_timers; }
    const LivePageTimers& timers() const { return m_timers; }

    // A record was taken: the timers start if they were stopped.
    void recordTaken() { m_timers.recordTaken(); }
    // The page messages every live page treats alike: the worker's report that the page's
    // recording failed, and the link closing on pages that follow it. True when taken here.
    bool takeMessage(int id, const QVariant& var1, const QVariant& var2);

    // The recording control was pressed: starts or stops the recording.
    void toggleRecording();
    bool isRecording() const;

Q_SIGNALS:
    // The page shows the recording on (with its file) or off.
    void recordingShown(bool on, const QString& path);

private:
    void startRecording();
    void stopRecording();
    void endRecording();

    QWidget* m_page;
    const Recording m_recording;
    LivePageTimers m_timers;
    QString m_lastDir;
};
