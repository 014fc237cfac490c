/*
 * Tests one module over one link as a fixed chain of steps: identify, backup, flash, configure,
 * calibrate and self-test. Each step writes a RUN event and then PASS, SKIP or FAIL as a line on
 * the output stream, and a run ends with one verdict. A failing step writes its own verdict
 * through fail() and returns false, which stops run()'s && chain. The steps share state: reach()
 * fills m_version whenever the link opens, backup's m_table feeds configure after a flash, flash
 * sets m_flashed, and m_watch tells a lost link from other failures. Backup must read the table
 * before flash, and flash reopens the session that self-test later uses.
 */
#include "stationunit.h"

#include "upgraderun.h"

#include "core/benchcalibration.h"
#include "core/boardcode.h"
#include "core/bootloaderpatterns.h"
#include "core/firmwareimage.h"
#include "core/goldentable.h"
#include "core/parameterdiff.h"
#include "core/protocolids.h"
#include "core/selftestanalysis.h"
#include "core/versiontext.h"
#include "link/benchcalibrator.h"
#include "link/goldenapply.h"
#include "link/linkworker.h"
#include "link/parameterservice.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"

#include <QFile>
#include <cmath>
#include <optional>

namespace {

// Bounds reach()'s wait for the first version message; the NO_VERSION text quotes it as 5 s.
constexpr int kVersionTimeoutMs = 5000;
// The stream settles after the mode command before the self-test counts it.
constexpr int kStreamSettleMs = 300;
// Bounds each wait in selfTest for the stream's first record and for the first counted record.
constexpr int kStreamStartMs = 5000;
// Step names carried by every event of that step.
const QString kIdentify = QStringLiteral("identify");
const QString kBackup = QStringLiteral("backup");
const QString kFlash = QStringLiteral("flash");
const QString kConfigure = QStringLiteral("configure");
const QString kCalibrate = QStringLiteral("calibrate");
const QString kSelfTest = QStringLiteral("selftest");

// The engine's texts for an image whose CRC does not match after programming.
bool isCrcFailure(const QString& text) {
    // Either text selects FLASH_CRC over the generic FLASH_FAILED.
    return text.contains(QStringLiteral("校验失败")) || text.contains(QStringLiteral("CRC"));
}

} // namespace

StationUnit::StationUnit(const StationRecipe& recipe, const LinkConfig& link, const QString& scannedLabel,
                         QTextStream& out)
    : m_recipe(recipe), m_link(link), m_label(scannedLabel), m_out(out) {}

void StationUnit::report(const StationEvent& event) {
    // Each event is flushed at once, so a reader of the stream sees it as it happens.
    m_out << event.toLine() << '\n';
    m_out.flush();
}

void StationUnit::begin(const QString& step) {
    report(StationEvent::stepEvent(step, "RUN"));
}

void StationUnit::pass(const QString& step, const QString& text) {
    report(StationEvent::stepEvent(step, "PASS", {}, text));
}

bool StationUnit::fail(const QString& step, const QString& reason, const QString& text) {
    // Every failure ends here, directly or through failOrLost or readGolden, so a failing run
    // writes one FAIL step and one false verdict. Returning false ends run()'s chain.
    report(StationEvent::stepEvent(step, "FAIL", reason, text));
    report(StationEvent::verdict(false, reason));
    return false;
}

bool StationUnit::stopped() {
    // Cancel predicate for the parameter and calibration services: true on an interrupt or when
    // the watch has seen the link go.
    return LinkSession::interrupted() || m_watch.lost();
}

bool StationUnit::waitFor(LinkSession& session, const std::function<bool()>& done, int timeoutMs) {
    // The predicate is checked again after the wait. A wait cut short by a lost link, or one that
    // times out, returns false unless done() holds by then.
    return session.waitUntil([&] { return done() || m_watch.lost(); }, timeoutMs) && done();
}

bool StationUnit::failOrLost(const QString& step, const QString& reason, const QString& text) {
    // The reason becomes LINK_LOST only when the watch confirms the link is gone, and the watch's
    // explanation is prefixed to the text.
    if (m_watch.confirmLost())
        return fail(step, QStringLiteral("LINK_LOST"), m_watch.why() + ": " + text);
    return fail(step, reason, text);
}

QString StationUnit::reach(std::unique_ptr<LinkSession>& session, QString* why) {
    // The watch is detached first, so it never refers to the session that is destroyed on the next
    // line.
    m_watch.watch(nullptr);
    session.reset(); // the old link closes before the new one opens the same port
    session = std::make_unique<LinkSession>(m_link);
    // Cleared so that only a version message from this opening counts. After a flash this picks up
    // what the new firmware reports.
    m_haveVersion = false;
    // The session is the connection's context, so the handler goes away with the session. Only the
    // first version message of each opening is kept.
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                     session.get(), [this](int id, const QVariant& var1, const QVariant&) {
                         if (id == PageMessage::Version && !m_haveVersion) {
                             m_version = var1.value<VersionPayload>();
                             m_haveVersion = true;
                         }
                     });
    QString reason;
    // open's error text is collected into reason and trimmed into why.
    QTextStream errors(&reason);
    if (!session->open(errors)) {
        errors.flush();
        *why = reason.trimmed();
        return QStringLiteral("LINK_OPEN");
    }
    // The watch follows the new session only once the session is open.
    m_watch.watch(session.get());
    if (!waitFor(
            *session, [this] { return m_haveVersion; }, kVersionTimeoutMs)) {
        if (m_watch.confirmLost()) {
            *why = m_watch.why();
            return QStringLiteral("LINK_LOST");
        }
        *why = QStringLiteral("no version message within 5 s");
        return QStringLiteral("NO_VERSION");
    }
    // An empty result means the module was reached; otherwise the result is a reason code and why
    // holds the text.
    return {};
}

bool StationUnit::run() {
    std::unique_ptr<LinkSession> session;
    // The steps run left to right and stop at the first false. The comma expression writes the
    // passing verdict and yields true only when all six steps passed.
    return identify(session) && backup() && flash(session) && configure() && calibrate() &&
           selfTest(*session) && (report(StationEvent::verdict(true, {})), true);
}

bool StationUnit::identify(std::unique_ptr<LinkSession>& session) {
    begin(kIdentify);
    QString why;
    const QString reason = reach(session, &why);
    if (!reason.isEmpty())
        return fail(kIdentify, reason, why);
    const VersionTexts texts = versionTexts(m_version);
    // The identity event is written before the label check, so a mismatched module is still
    // recorded by serial, firmware and board.
    report(StationEvent::identity(texts.serialNumber, m_version.firmwareVersion,
                                  boardCodeText(m_version.boardCode)));
    // A scanned label must be this module's: a box and a module swapped on the bench are caught here.
    if (!m_label.isEmpty() && m_label.compare(texts.serialNumber, Qt::CaseInsensitive) != 0) {
        return fail(kIdentify, "LABEL_MISMATCH",
                    QStringLiteral("label %1, module %2").arg(m_label, texts.serialNumber));
    }
    pass(kIdentify, texts.labelledLines().join("; "));
    return true;
}

bool StationUnit::backup() {
    begin(kBackup);
    QString why;
    // Reads the whole parameter table into m_table, which configure uses again after a flash. A
    // stop or a lost link aborts the read.
    ParameterService service([this] { return stopped(); });
    if (!service.readTable(&m_table, &why))
        return failOrLost(kBackup, "BACKUP_FAILED", why);
    // The whole table goes into the transcript, so the module can be put back as it came.
    QStringList entries;
    for (auto it = m_table.cbegin(); it != m_table.cend(); ++it)
        entries << QStringLiteral("%1,%2").arg(it.key()).arg(double(it.value()), 0, 'g', 9);
    pass(kBackup, entries.join(';'));
    return true;
}

bool StationUnit::flash(std::unique_ptr<LinkSession>& session) {
    begin(kFlash);
    // Flashing needs an image and either Always, or WhenDifferent with a module firmware version
    // other than the recipe's. WhenDifferent with both at the same version skips and keeps the
    // module's firmware.
    const bool wanted =
        !m_recipe.firmwareImage.isEmpty() && (m_recipe.flash == StationRecipe::Flash::Always ||
                                              (m_recipe.flash == StationRecipe::Flash::WhenDifferent &&
                                               m_version.firmwareVersion != m_recipe.firmwareVersion));
    if (!wanted) {
        report(StationEvent::stepEvent(kFlash, "SKIP", {},
                                       QStringLiteral("firmware %1 kept").arg(m_version.firmwareVersion)));
        return true;
    }
    UpLoadData request;
    request.filePath = m_recipe.firmwareImage;
    request.baudRate = quint32(m_link.baud);
    // A CAN upgrade takes its expected CRC from the image file name and its channel, bitrate code
    // and transmit id from the CAN link. The reply id comes from canReplyIdFor.
    if (m_recipe.upgradeLink == StationRecipe::UpgradeLink::Can) {
        const std::optional<quint32> crc = FirmwareImage::crcFromName(request.filePath);
        if (!m_link.can || !crc)
            return fail(kFlash, "FLASH_SETUP",
                        QStringLiteral("a CAN upgrade needs a CAN link and a "
                                       "NAME#CRC<crc>.firmware image"));
        request.upgradeMode = UpgradeMode::Pcan;
        request.expectedCrc = *crc;
        request.pcanChannel = m_link.channel;
        request.pcanBaudCode = m_link.bitrateCode;
        request.canTxId = m_link.id;
        request.canRxId = BootloaderPatterns::canReplyIdFor(m_link.id, m_link.id);
    } else {
        // Either way the upgrade mode must match the kind of link.
        if (m_link.can)
            return fail(kFlash, "FLASH_SETUP", QStringLiteral("a serial upgrade needs a serial link"));
        request.upgradeMode = UpgradeMode::Serial;
    }
    // A pulled adapter cancels the run at once instead of letting the engine wait out its resends.
    bool linkLost = false;
    const UpgradeOutcome outcome = runUpgradeRequest(
        request,
        [this](quint32 percent, const QString& text) {
            report(StationEvent::note(QStringLiteral("flash: %1 %2").arg(percent).arg(text)));
        },
        [&] {
            // Records whether the device vanished so that the outcome can be classed as LINK_LOST.
            // An interrupt also cancels the upgrade but is not counted as a lost link.
            linkLost = m_watch.deviceGone();
            return linkLost || LinkSession::interrupted();
        });
    // The engine leaves the link to be opened again, as the connection panels do after a run.
    QString why;
    // The link is reopened whatever the outcome, and this also refreshes m_version with what the
    // module now reports.
    const QString reached = reach(session, &why);
    if (!outcome.succeeded) {
        // Reasons in order of precedence: a vanished device, then a CRC text from the engine, then
        // a link that cannot be reopened, else FLASH_FAILED.
        QString reason = QStringLiteral("FLASH_FAILED");
        if (linkLost)
            reason = QStringLiteral("LINK_LOST");
        else if (isCrcFailure(outcome.text))
            reason = QStringLiteral("FLASH_CRC");
        else if (reached == QLatin1String("LINK_OPEN"))
            reason = QStringLiteral("LINK_LOST");
        return fail(kFlash, reason, outcome.text);
    }
    // After a good flash, a failed reopen still fails the step. LINK_OPEN is reported as
    // LINK_LOST, while NO_VERSION and LINK_LOST pass through as they are.
    if (!reached.isEmpty())
        return fail(kFlash, reached == QLatin1String("LINK_OPEN") ? QStringLiteral("LINK_LOST") : reached,
                    why);
    // Tells configure that the table may have been reset.
    m_flashed = true;
    pass(kFlash, outcome.text);
    return true;
}

// Rows as "index: module value -> file value".
static QStringList rowTexts(const ParameterDiff& diff, const QList<quint32>& rows) {
    QStringList texts;
    for (const quint32 index : rows) {
        // Each index is a position in diff.rows().
        const ParameterDiff::Row& row = diff.rows()[int(index)];
        texts << QStringLiteral("%1: %2 -> %3")
                     .arg(index)
                     .arg(double(row.moduleValue), 0, 'g', 9)
                     .arg(double(row.fileValue), 0, 'g', 9);
    }
    return texts;
}

bool StationUnit::configure() {
    begin(kConfigure);
    // Skipped only when there is neither a golden file nor a flash. After a flash the step runs
    // even without a golden file, so the whole backup is written back wherever it differs.
    if (m_recipe.goldenFile.isEmpty() && !m_flashed) {
        report(StationEvent::stepEvent(kConfigure, "SKIP", {}, QStringLiteral("no golden parameters")));
        return true;
    }
    std::optional<GoldenTable> target = readGolden();
    // readGolden has already written the failure and the verdict.
    if (!target)
        return false;
    // A flash may have put the table back to the firmware's defaults: everything the golden file
    // does not name goes back as the backup of this run holds it (the unit's own calibration).
    if (m_flashed) {
        // For example, if the golden file names entries 3 and 7 and the backup holds 0 to 9, the
        // target takes 3 and 7 from the golden file and the rest from the backup.
        target->addMissing(GoldenTable::fromValues(m_table));
        report(StationEvent::note(QStringLiteral("configure: entries the golden file does not name come "
                                                 "from this run's backup")));
    }
    // Only what differs is written; everything else the module holds stays as it was.
    ParameterService service([this] { return stopped(); });
    // The recipe's tolerance decides which values count as differing.
    const GoldenApply::Result result = GoldenApply(service, m_recipe.tolerance).apply(*target);
    for (const QString& row : rowTexts(result.before, result.written))
        report(StationEvent::note(QStringLiteral("configure: %1").arg(row)));
    // Rows the diff marks as the firmware's own are listed as notes and left unwritten.
    for (const QString& row : rowTexts(result.before, result.before.firmwareOwn()))
        report(StationEvent::note(
            QStringLiteral("configure: another firmware's version word, not written: %1").arg(row)));
    if (!result.error.isEmpty())
        return failOrLost(kConfigure, result.before.isEqual() ? "CONFIG_READ" : "CONFIG_WRITE", result.error);
    if (!result.ok || !result.after.isEqual())
        return fail(kConfigure, "CONFIG_VERIFY", rowTexts(result.after, result.after.differing()).join("; "));
    // When nothing needed writing, the count shown is the size of the target, which includes the
    // backup entries added after a flash.
    pass(kConfigure, result.written.isEmpty()
                         ? QStringLiteral("%1 golden entries held already").arg(target->entries().size())
                         : QStringLiteral("%1 entries written and read back").arg(result.written.size()));
    return true;
}

std::optional<GoldenTable> StationUnit::readGolden() {
    // No golden file yields an empty table, not a failure; configure then fills it from the backup
    // when it flashed.
    if (m_recipe.goldenFile.isEmpty())
        return GoldenTable();
    QFile file(m_recipe.goldenFile);
    QString reason = QStringLiteral("GOLDEN_FILE");
    QString why;
    std::optional<GoldenTable> golden;
    if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
    } else {
        const QByteArray bytes = file.readAll();
        // What is applied is provably the file recorded with the run.
        if (StationRecipe::sha256(bytes) == m_recipe.goldenHash) {
            golden = GoldenTable::parse(bytes, &why);
        } else {
            reason = QStringLiteral("RECIPE_CHANGED");
            why = QStringLiteral("the golden file changed after the station read it");
        }
    }
    if (!golden) {
        // Reporting here leaves configure only to return false.
        fail(kConfigure, reason, why);
        return std::nullopt;
    }
    for (const QString& note : golden->notes())
        report(StationEvent::note(QStringLiteral("golden file: %1").arg(note)));
    return golden;
}

bool StationUnit::calibrate() {
    // A recipe without calibration runs as before: no step of it in the run's records.
    if (!m_recipe.gyroCalibrationSeconds)
        return true;
    begin(kCalibrate);
    // Recipe seconds become milliseconds, so 2.5 s gives 2500. The same span is used both to
    // measure and to verify.
    const auto stillMs = qint64(*m_recipe.gyroCalibrationSeconds * 1000);
    BenchCalibrator calibrator([this] { return stopped(); },
                               {[this](const QString& text) {
                                    report(StationEvent::note(QStringLiteral("calibrate: %1").arg(text)));
                                },
                                {}});
    const BenchCalibrator::Measurement measured = calibrator.measure(BenchCalibration::Kind::Gyro, stillMs);
    if (!measured.ok)
        return failOrLost(kCalibrate, measured.noStream ? "NO_STREAM" : "CAL_MOTION", measured.failure);
    const BenchCalibrator::WriteOutcome written = calibrator.writeAndVerify(measured.result, stillMs);
    // One note per written entry, showing its value before the write and the value written.
    for (auto it = written.written.cbegin(); it != written.written.cend(); ++it)
        report(StationEvent::note(QStringLiteral("calibrate: %1: %2 -> %3")
                                      .arg(it.key())
                                      .arg(double(written.before.value(it.key())), 0, 'g', 9)
                                      .arg(double(it.value()), 0, 'g', 9)));
    for (const BenchCalibration::VerifyRow& row : written.verification.rows)
        report(StationEvent::note(QStringLiteral("calibrate: check %1: expected %2, measured %3, within %4")
                                      .arg(row.name)
                                      .arg(row.expected, 0, 'f', 5)
                                      .arg(row.measured, 0, 'f', 5)
                                      .arg(row.tolerance, 0, 'f', 5)));
    using Status = BenchCalibrator::WriteOutcome::Status;
    // NotVerified gives CAL_VERIFY, and any other status short of Verified gives CAL_WRITE.
    if (written.status != Status::Verified)
        return failOrLost(kCalibrate, written.status == Status::NotVerified ? "CAL_VERIFY" : "CAL_WRITE",
                          written.text);
    // The bias each axis's entry holds now, with the measurement's interval in the step's text.
    QStringList figures;
    for (const BenchCalibration::Channel& c : measured.result.channels) {
        // A channel with a negative entry has no table entry to record and is skipped.
        if (c.entry < 0)
            continue;
        // The last character of the channel name stands for the axis, so a name ending in X gives
        // the measurement calGyroBiasX.
        const QString axis = c.name.right(1);
        // Records the value read back from the table after the write, with an empty limit.
        report(StationEvent::measured({QStringLiteral("calGyroBias") + axis,
                                       double(written.after.value(c.entry)), StationLimit(),
                                       QStringLiteral("deg/s"), QString()}));
        figures
            << QStringLiteral("%1 %2 ±%3 deg/s").arg(axis).arg(c.value, 0, 'f', 5).arg(c.interval, 0, 'f', 5);
    }
    pass(kCalibrate, QStringLiteral("%1: %2").arg(written.text, figures.join("; ")));
    return true;
}

bool StationUnit::selfTest(LinkSession& session) {
    begin(kSelfTest);
    // The CAN float set carries the sample counter apart from the record; the serial record
    // carries the device time stamp.
    SelfTestAnalysis analysis(m_link.can ? 65536 : quint64(1) << 32);
    // counting gates both record handlers, so records before the settle wait or after the window
    // are not added.
    bool counting = false;
    std::optional<AhrsData> pendingCan;
    // receiver is the context of every connection made here, so all of them end when selfTest
    // returns.
    QObject receiver;
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                     &receiver, [&](int id, const QVariant& var1, const QVariant&) {
                         // Serial records come as page messages. This handler skips them on CAN,
                         // so on CAN only the worker's signal below adds records.
                         if (id == PageMessage::AhrsRecord && counting && !m_link.can) {
                             const AhrsData d = var1.value<AhrsData>();
                             analysis.add(d, d.time_us);
                         }
                     });
    if (m_link.can) {
        QObject::connect(session.worker(), &LinkWorker::SignalPcanDataToFile, &receiver,
                         [&](AhrsData d, int16_t index) {
                             if (counting)
                                 analysis.add(d, quint16(index));
                         });
    }
    // The stream on, as the AHRS page asks for it.
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(
        WorkerMessage::AhrsCommands,
        QVariantList{int(Command::SetMode), 1.0f, 0.0f, 4660u, 43981u, 100u, 200u}, QVariant());
    // The test's time counts from the stream's first record, however late a loaded machine
    // brings it.
    bool streaming = false;
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                     &receiver, [&streaming](int id, const QVariant&, const QVariant&) {
                         if (id == PageMessage::AhrsRecord)
                             streaming = true;
                     });
    // Waits up to 5 s for any record, then a fixed 300 ms whose predicate never holds. Both waits
    // also end early if the link is lost.
    waitFor(
        session, [&streaming] { return streaming; }, kStreamStartMs);
    waitFor(
        session, [] { return false; }, kStreamSettleMs);
    counting = true;
    // The window opens with the first record counted: a machine so loaded that the stream
    // stalls after it settled does not leave an empty window.
    if (streaming)
        waitFor(
            session, [&analysis] { return analysis.count() > 0; }, kStreamStartMs);
    // The measurement window: selfTestSeconds 10, for example, gives 10000 ms.
    waitFor(
        session, [] { return false; }, int(m_recipe.selfTestSeconds * 1000));
    counting = false;
    // A confirmed lost link takes precedence over every other self-test reason.
    if (m_watch.confirmLost())
        return fail(kSelfTest, "LINK_LOST",
                    QStringLiteral("%1 after %2 records").arg(m_watch.why()).arg(analysis.count()));
    // Fewer than two counted records leave nothing to analyse.
    if (analysis.count() < 2)
        return fail(kSelfTest, "NO_STREAM",
                    QStringLiteral("%1 records in %2 s").arg(analysis.count()).arg(m_recipe.selfTestSeconds));
    QString firstReason;
    QStringList failures;
    // Every measurement is reported. The first failing one's reason becomes the step's reason, and
    // a non-finite value is described in words instead of printed.
    auto check = [&](const StationMeasurement& m) {
        report(StationEvent::measured(m));
        if (!m.passed()) {
            if (firstReason.isEmpty())
                firstReason = m.reason;
            failures << (std::isfinite(m.value) ? QStringLiteral("%1 = %2").arg(m.name).arg(m.value)
                                                : QStringLiteral("%1 is not a number").arg(m.name));
        }
    };
    for (const StationMeasurement& m : analysis.measurements(m_recipe))
        check(m);
    if (m_recipe.expectedVersion) {
        // Equal bounds demand the exact version. m_version here is the one read when the link last
        // opened, after any flash.
        StationLimit exact{double(*m_recipe.expectedVersion), double(*m_recipe.expectedVersion)};
        check({"firmwareVersion", double(m_version.firmwareVersion), exact, QString(), "VERSION"});
    }
    const QString board = boardCodeText(m_version.boardCode);
    // The board code gets no measurement event. It sets BOARD_CODE only when no earlier check has
    // failed.
    if (!m_recipe.expectedBoardCode.isEmpty() && board != m_recipe.expectedBoardCode) {
        if (firstReason.isEmpty())
            firstReason = QStringLiteral("BOARD_CODE");
        failures << QStringLiteral("board %1, expected %2").arg(board, m_recipe.expectedBoardCode);
    }
    const QString summary = QStringLiteral("%1 records").arg(analysis.count());
    // Every failure is joined into the text after the record count, while the reason is the first
    // failure's.
    if (!firstReason.isEmpty())
        return fail(kSelfTest, firstReason, summary + ": " + failures.join("; "));
    pass(kSelfTest, summary);
    return true;
}
