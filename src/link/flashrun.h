#pragma once

// One module's flash over the v2 bootloader's framed dialogue, the same over every link (the
// serial port, a module behind the USB-CAN adapter, a CAN channel): erase, program, image CRC
// check, reboot. One policy for every link: an attempt whose erase or transfer fails is made
// again (three attempts, each after a fresh sync); a CRC that differs ends the run as failed
// (the image was written and read back: writing it again gives the same answer); a stop ends
// it as cancelled. The link's own texts go with the progress it is told of.

#include "bootloaderdialogue.h"

#include "core/pacing.h"

#include <QString>
#include <functional>
#include <optional>

class QFile;

class FlashRun {
public:
    enum class Ending { Flashed, Cancelled, EraseFailed, ProgramFailed, NoAnswer, SizeUnknown, CrcMismatch };

    // The progress texts a link shows on its way; an empty one is not shown.
    struct Texts {
        const char* eraseStarting = nullptr;
        const char* eraseFailed = nullptr;
        const char* erased = nullptr;
        const char* programStarting = nullptr;
        const char* blockDone = nullptr;
        const char* programFailed = nullptr;
        // The log's name of the image CRC the host expects: "sum = " or "crc = ".
        const char* crcLogName = "crc = ";
    };

    struct Link {
        BootloaderDialogue& dialogue;
        Texts texts;
        // The CRC the module's flash must show; empty when the module's flash size could not be
        // read.
        std::function<std::optional<quint32>()> expectedCrc;
        // A link that reboots each module itself (the batch reboots the whole bus at its end).
        bool reboot = true;
    };

    // progress(bytes of this image sent so far, text): the caller turns bytes into its percent.
    FlashRun(Link link, const Pacing& pacing, std::function<bool()> stopped,
             std::function<void(qint64, const QString&)> progress);

    static constexpr int kAttempts = 3;
    static constexpr int kEraseRepeats = 3;

    // The module's bootloader is in sync; the file is open.
    Ending run(QFile& file);

private:
    // The erase, then up to kEraseRepeats more.
    bool erase();
    Ending check();
    void report(const char* text);
    void pause(int ms);

    Link m_link;
    const Pacing m_pacing;
    const std::function<bool()> m_stopped;
    const std::function<void(qint64, const QString&)> m_progress;
    qint64 m_sent = 0;
};
