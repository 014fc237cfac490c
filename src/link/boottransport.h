#pragma once

// What the bootloader dialogue needs of a link: bytes out, and replies in. The serial port,
// a module behind the USB-CAN adapter on it, and a CAN channel each carry the same dialogue.

#include "core/payloadrecords.h"

#include <QByteArray>
#include <functional>

class BootTransport {
public:
    // Sends the bytes as they are: a command frame, a program block, a magic string.
    virtual void send(const QByteArray& bytes) = 0;
    // Reads and parses what arrives until done() holds, the time-out passes or the run stops;
    // replies land in replySlots(). A time-out of 0 takes only what has already arrived.
    virtual void collect(qint64 timeoutMs, const std::function<bool()>& done) = 0;
    virtual UpgradeReplySlots& replySlots() = 0;

protected:
    ~BootTransport() = default;
};
