/*
 * Drives one module's flash through the bootloader dialogue. run loops over up to kAttempts
 * attempts, each one an erase, a program and a CRC check. A failed erase or transfer moves on to
 * the next attempt, which starts with a fresh sync. A stop, a missing size or a CRC that differs
 * returns at once. Progress goes out through report together with m_sent, the bytes of the current
 * attempt.
 */
#include "flashrun.h"

#include "core/commonfunctions.h"
#include "core/log.h"

#include <QCoreApplication>
#include <QFile>

FlashRun::FlashRun(Link link, const Pacing& pacing, std::function<bool()> stopped,
                   std::function<void(qint64, const QString&)> progress)
    : m_link(std::move(link)), m_pacing(pacing), m_stopped(std::move(stopped)),
      m_progress(std::move(progress)) {}

void FlashRun::pause(int ms) {
    // The application-closing check is made both before and after the delay.
    CommonFunctions::exitIfAppClosing();
    CommonFunctions::delayMs(m_pacing.pause(ms));
    CommonFunctions::exitIfAppClosing();
}

void FlashRun::report(const char* text) {
    if (text)
        m_progress(m_sent, QCoreApplication::translate("UpgradeEngine", text));
}

bool FlashRun::erase() {
    LOG_INFO() << "Begin erase :";
    report(m_link.texts.eraseStarting);
    bool erased = m_link.dialogue.erase() == BootloaderDialogue::Ok;
    // This makes at most 1 + kEraseRepeats = 4 erases per attempt. A stop ends the repeats early,
    // and run then checks m_stopped itself.
    for (int repeat = 0; repeat < kEraseRepeats && !erased && !m_stopped(); ++repeat)
        erased = m_link.dialogue.erase() == BootloaderDialogue::Ok;
    return erased;
}

FlashRun::Ending FlashRun::run(QFile& file) {
    // If every attempt fails, the ending of the last failure is returned. For example, erase
    // fails, then program fails, then erase fails again: the result is EraseFailed.
    Ending ending = Ending::EraseFailed;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) {
            LOG_INFO() << "retrying update...";
            // The first attempt relies on the caller's sync; a failed resync ends the run without
            // trying the remaining attempts.
            if (m_link.dialogue.sync() != BootloaderDialogue::Ok)
                return m_stopped() ? Ending::Cancelled : Ending::NoAnswer;
        }
        pause(50);
        const bool erased = erase();
        if (m_stopped())
            return Ending::Cancelled;
        if (!erased) {
            LOG_INFO() << "擦除失败，重新开始";
            report(m_link.texts.eraseFailed);
            ending = Ending::EraseFailed;
            continue;
        }
        report(m_link.texts.erased);
        LOG_INFO() << "开始烧写 fw_size:" << file.size();
        LOG_INFO() << "正在升级，请等待";
        // Reset for each attempt, so the progress bytes count from zero again after a retry.
        m_sent = 0;
        report(m_link.texts.programStarting);
        const int programmed = m_link.dialogue.program(file, [this](qint64 done) {
            m_sent = done;
            report(m_link.texts.blockDone);
        });
        if (m_stopped())
            return Ending::Cancelled;
        if (programmed != BootloaderDialogue::Ok) {
            report(m_link.texts.programFailed);
            ending = Ending::ProgramFailed;
            continue;
        }
        LOG_INFO() << "program success";
        ending = check();
        // Cancelled, SizeUnknown and CrcMismatch end the run here and are not retried.
        if (ending != Ending::Flashed)
            return ending;
        if (m_link.reboot) {
            pause(20);
            m_link.dialogue.reboot();
            pause(20);
        }
        return Ending::Flashed;
    }
    return ending;
}

FlashRun::Ending FlashRun::check() {
    LOG_INFO() << "verify...";
    const std::optional<quint32> expected = m_link.expectedCrc();
    // The stop is checked after each exchange with the module, so a cancel during it is reported
    // as Cancelled rather than as a failure.
    if (m_stopped())
        return Ending::Cancelled;
    if (!expected)
        return Ending::SizeUnknown;
    const quint32 moduleCrc = m_link.dialogue.requestCrc();
    LOG_INFO() << m_link.texts.crcLogName << *expected << " crc32_ack = " << moduleCrc;
    if (m_stopped())
        return Ending::Cancelled;
    if (moduleCrc != *expected)
        return Ending::CrcMismatch;
    LOG_INFO() << "升级完成";
    return Ending::Flashed;
}
