// The replay window over a recording with the AHRS page watching: the page draws on the
// recording's own time (not on when the records happened to arrive), a click on the timeline
// seeks to where it lands and the curves start again from there, and an open link is named
// before any file is chosen.

#include "app/replaywidget.h"
#include "core/frames.h"
#include "core/protocolids.h"
#include "core/streamclock.h"
#include "link/replayplayer.h"
#include "link/serialportmanager.h"
#include "pages/ahrs/ahrsdatawidget.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/testenvironment.h"

#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kTimeoutMs = 10000;
constexpr int kFrames = 1000; // 10 ms apart: 9.99 s of recording

QByteArray recording() {
    QByteArray bytes;
    for (int i = 0; i < kFrames; ++i) {
        AhrsData r;
        r.time_us = 5000000u + quint32(i) * 10000u;
        r.roll = float(i);
        bytes += frames::buildDeviceFrame(DeviceMessage::AhrsData,
                                          QByteArray(reinterpret_cast<const char*>(&r), sizeof r));
    }
    return bytes;
}

// Plays on as fast as the window takes it, until the recording's end has reached the page.
bool playToTheEnd(ReplayWidget& replay, const AHRSDataWidget& page) {
    auto* speed = replay.findChild<QComboBox*>("comboBoxReplaySpeed");
    speed->setCurrentIndex(speed->findData(ReplayPlayer::kAsFastAsPossible));
    replay.player().play();
    return QTest::qWaitFor([&] { return page.stream().record().roll == float(kFrames - 1); }, kTimeoutMs);
}

} // namespace

class TstReplayWidget : public QObject {
    Q_OBJECT
    TestEnvironment m_env;

private Q_SLOTS:
    void init() { TestEnvironment::resetProcessState(); }
    void curvesAreDrawnOnTheRecordingsTime();
    void anOpenLinkIsNamedBeforeTheChooser();
};

void TstReplayWidget::curvesAreDrawnOnTheRecordingsTime() {
    QTemporaryDir dir;
    QFile file(dir.filePath("r.dat"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(recording());
    file.close();
    AHRSDataWidget page;
    QPointer<ReplayWidget> replay = new ReplayWidget; // deletes itself when closed
    replay->resize(720, 200);
    replay->show();
    QVERIFY(QTest::qWaitForWindowExposed(replay));
    QVERIFY(replay->openFile(file.fileName()));
    replay->player().pause();

    QVERIFY(playToTheEnd(*replay, page));
    QVERIFY2(qAbs(page.stream().time() - 9.99) < 0.02, qPrintable(QString::number(page.stream().time())));

    // A click halfway along the timeline goes back to the middle of the recording.
    auto* slider = replay->findChild<QSlider*>("sliderReplayPosition");
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, slider->height() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(replay->player().positionUs() - 5000000) < 500000, kTimeoutMs);
    const double soughtSeconds = double(replay->player().positionUs()) / 1e6;
    QVERIFY(playToTheEnd(*replay, page));
    // The curves start again where the replay went back to, and end at the recording's end.
    const AhrsStream::Curve& roll = page.stream().curve(6);
    QVERIFY(!roll.time.isEmpty());
    QVERIFY2(roll.time.first() >= soughtSeconds - 0.02, qPrintable(QString::number(roll.time.first())));
    QVERIFY(std::is_sorted(roll.time.cbegin(), roll.time.cend()));
    QVERIFY2(qAbs(page.stream().time() - 9.99) < 0.02, qPrintable(QString::number(page.stream().time())));

    // Closed, the pages' time is the machine's again.
    replay->close();
    QTRY_VERIFY(replay.isNull());
    QVERIFY(!StreamClock::instance().originMs());
}

void TstReplayWidget::anOpenLinkIsNamedBeforeTheChooser() {
    PromptRecorder prompts;
    ReplayWidget replay;
    SerialPortManager::instance()->servedLink()->openRequested = true;
    QTest::mouseClick(replay.findChild<QPushButton*>("buttonReplayOpen"), Qt::LeftButton);
    QVERIFY(prompts.fileCaptions.isEmpty());
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].text, QStringLiteral("请断开串口"));
}

QTEST_MAIN(TstReplayWidget)
#include "tst_replaywidget.moc"
