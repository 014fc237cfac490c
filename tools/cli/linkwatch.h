#pragma once

// Tells a unit's waits that its link is gone, so a pulled adapter ends the unit in seconds
// instead of letting each wait run out: the serial device has left the system, or the module,
// heard on this link before, has been silent for kSilenceMs (on CAN nothing else shows a pull:
// the adapter stays, the module's frames stop). A healthy module is never that quiet while a
// unit talks to it: it answers every request and streams between them.

#include <QElapsedTimer>
#include <QtGlobal>

class LinkSession;

class LinkWatch {
public:
    static constexpr int kSilenceMs = 3000;

    // Watches the session the unit uses now; call again after the link was opened anew.
    void watch(const LinkSession* session);
    // Checks the device at most every few hundred milliseconds; cheap to call in every wait.
    bool lost();
    // The serial device alone, for waits in which a module may rightly be silent (a flash).
    bool deviceGone();
    // After a wait failed: true when the link is gone. Waits, up to the silence limit, for the
    // module to be heard again when it has only just gone quiet.
    bool confirmLost();
    QString why() const;

private:
    void listen();

    const LinkSession* m_session = nullptr;
    quint64 m_lastBytes = 0;
    bool m_heard = false;
    bool m_deviceGone = false;
    QElapsedTimer m_quietFor;
    QElapsedTimer m_sinceDeviceCheck;
};
