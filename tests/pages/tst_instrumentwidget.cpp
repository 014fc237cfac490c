// The attitude instruments and their page: clamps and wrap-around of the setters, the
// drawing rules probed at the pixels they fix, and the page's throttled updates.

#include "core/metatypes.h"
#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "link/recvdatahandlemanager.h"
#include "pages/instruments/instrumentwidget.h"
#include "pages/instruments/qadi.h"
#include "pages/instruments/qcompass.h"
#include "pages/instruments/roundinstrument.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

namespace {

const QColor kSky(48, 172, 220);
const QColor kGround(247, 168, 21);
constexpr int kSide = 300; // drawing size 296, R 148, centre (150, 150)
constexpr int kCentre = kSide / 2;
constexpr int kR = (kSide - 4) / 2;

// Compares colours by the sum of the absolute red, green and blue differences and ignores alpha;
// with the default tolerance of 40, kSky against kGround differs by 199 + 4 + 199 = 402 and is
// never taken for it.
bool near(const QColor& a, const QColor& b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <=
           tolerance;
}

// The image is filled white before rendering so any pixel the widget leaves unpainted reads as
// white rather than as undefined memory; showing the widget first lets the resize take effect
// before the render.
QImage render(QWidget& widget) {
    widget.resize(kSide, kSide);
    widget.show();
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

// Row of the first ground-coloured pixel in a column, -1 when there is none.
int firstGroundRow(const QImage& image, int x) {
    // Scans top-down, so the result is the upper edge of the ground area, which the horizon tests
    // treat as the horizon line.
    for (int y = 0; y < image.height(); ++y) {
        if (near(image.pixelColor(x, y), kGround))
            return y;
    }
    return -1;
}

// Counts the paint events reaching the object it filters without consuming them, so the widget
// still paints normally.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(int* paints) : m_paints(paints) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++*m_paints;
        // Returning false passes the event on; returning true would swallow the paint and the
        // widget would stay stale.
        return false;
    }

private:
    int* m_paints;
};

QString describe(const QColor& c) {
    return QString("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Each field is offset from base by a different amount so every label and instrument can be told
// apart; for base 1 the roll is 11, pitch 6, accX 1.1, gyroZ 4, temperature 26 and yaw -19, which
// the compass stores wrapped as 341.
AhrsData record(float base) {
    AhrsData d;
    d.accX = base + 0.1f;
    d.accY = base + 0.2f;
    d.accZ = base + 0.3f;
    d.gyroX = base + 1;
    d.gyroY = base + 2;
    d.gyroZ = base + 3;
    d.roll = base + 10;
    d.pitch = base + 5;
    d.yaw = base - 20;
    d.Temperature = base + 25;
    return d;
}

} // namespace

class TestInstruments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Registers the project's metatypes once, before any slot sends records through QVariant.
    void initTestCase() { registerMetaTypes(); }

    void settersClampAndWrap_data();
    void settersClampAndWrap();
    void drawingSizeFollowsTheSmallerSide();
    void adiHorizon_data();
    void adiHorizon();
    void adiRollTurnsTheBall();
    void compassMarkerPointsAtTheYaw_data();
    void compassMarkerPointsAtTheYaw();
    void instrumentsRepaintOnlyForAVisibleChange_data();
    void instrumentsRepaintOnlyForAVisibleChange();
    void pageShowsRecordsAndIgnoresOtherMessages();
    void pageThrottlesInstrumentsAndLabels();
    void pageScalesTheInstruments();
};

// Roll clamps to -180..180 and pitch to -90..90, while yaw wraps into range; 360 itself is kept as
// 360 rather than wrapped to 0, so the upper bound is inclusive.
void TestInstruments::settersClampAndWrap_data() {
    QTest::addColumn<QString>("setter");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("stored");
    QTest::newRow("roll 200") << "roll" << 200.0 << 180.0;
    QTest::newRow("roll -200") << "roll" << -200.0 << -180.0;
    QTest::newRow("roll 45") << "roll" << 45.0 << 45.0;
    QTest::newRow("pitch -95") << "pitch" << -95.0 << -90.0;
    QTest::newRow("pitch 95") << "pitch" << 95.0 << 90.0;
    QTest::newRow("pitch 30") << "pitch" << 30.0 << 30.0;
    QTest::newRow("yaw -10") << "yaw" << -10.0 << 350.0;
    QTest::newRow("yaw 370") << "yaw" << 370.0 << 10.0;
    QTest::newRow("yaw 360") << "yaw" << 360.0 << 360.0;
    QTest::newRow("yaw 0") << "yaw" << 0.0 << 0.0;
}

void TestInstruments::settersClampAndWrap() {
    QFETCH(QString, setter);
    QFETCH(double, value);
    QFETCH(double, stored);
    QADI adi;
    QCompass compass;
    QSignalSpy adiReplots(&adi, &QADI::canvasReplot);
    QSignalSpy compassReplots(&compass, &QCompass::canvasReplot);
    if (setter == "roll") {
        adi.setRoll(value);
        QCOMPARE(adi.roll(), stored);
    } else if (setter == "pitch") {
        adi.setPitch(value);
        QCOMPARE(adi.pitch(), stored);
    } else {
        compass.setYaw(value);
        QCOMPARE(compass.yaw(), stored);
    }
    // Each setter call emits canvasReplot exactly once on the widget it changed, even when the
    // value was clamped or wrapped, and the other widget emits nothing.
    QCOMPARE(adiReplots.count() + compassReplots.count(), 1);
}

// The drawing size is the smaller side minus 4: 200x200 gives 196, 400x300 gives 296 and 250x500
// gives 246.
void TestInstruments::drawingSizeFollowsTheSmallerSide() {
    QADI adi;
    QCompass compass;
    QCOMPARE(adi.size(), QSize(200, 200));
    QCOMPARE(adi.minimumSize(), QSize(200, 200));
    QCOMPARE(compass.maximumSize(), QSize(600, 600));
    QCOMPARE(adi.drawingSize(), 196);
    adi.resize(400, 300);
    compass.resize(250, 500);
    adi.show();
    compass.show();
    // QTRY because the new size of a shown widget may only arrive after its resize event is
    // processed.
    QTRY_COMPARE(adi.drawingSize(), 296);
    QTRY_COMPARE(compass.drawingSize(), 246);
}

void TestInstruments::adiHorizon_data() {
    // Offsets below the centre; the horizon is the top edge of the ground.
    QTest::addColumn<double>("pitch");
    QTest::addColumn<int>("horizon");
    QTest::addColumn<int>("zeroLine"); // 0 when the zero line falls outside the ball
    QTest::newRow("level") << 0.0 << 0 << 0;
    // The horizon moves kR/45 pixels per degree in integer maths: 148 * 30 / 45 = 98 rows below
    // the centre for pitch +30.
    QTest::newRow("pitch +30") << 30.0 << kR * 30 / 45 << kR * 30 / 45;
    QTest::newRow("pitch -30") << -30.0 << -kR * 30 / 45 << -kR * 30 / 45;
    // Beyond 40 degrees the horizon chord stays put while the ladder moves on.
    QTest::newRow("pitch +60") << 60.0 << kR * 40 / 45 << 0;
    QTest::newRow("pitch -60") << -60.0 << -kR * 40 / 45 << 0;
}

void TestInstruments::adiHorizon() {
    QFETCH(double, pitch);
    QFETCH(int, horizon);
    QFETCH(int, zeroLine);
    QADI adi;
    adi.setPitch(pitch);
    const QImage image = render(adi);
    QCOMPARE(adi.drawingSize(), 2 * kR);

    // A column right of the ladder's short rungs and the aircraft symbol.
    const int x = kCentre + 40;
    const int ground = firstGroundRow(image, x);
    // Three pixels of slack absorb antialiasing and the integer rounding of the expected offset.
    QVERIFY2(std::abs(ground - (kCentre + horizon)) <= 3,
             qPrintable(
                 QString("ground starts at %1, horizon expected at %2").arg(ground).arg(kCentre + horizon)));
    // Eight rows either side lie clear of the blended edge pixels.
    const QColor above = image.pixelColor(x, kCentre + horizon - 8);
    const QColor below = image.pixelColor(x, kCentre + horizon + 8);
    QVERIFY2(near(above, kSky), qPrintable("above the horizon: " + describe(above)));
    QVERIFY2(near(below, kGround), qPrintable("below the horizon: " + describe(below)));
    // Runs for the level row, where zeroLine is 0 at the centre, and for the two 30-degree rows;
    // the 60-degree rows are skipped because their zero rung lies outside the ball.
    if (zeroLine != 0 || pitch == 0) {
        const QColor line = image.pixelColor(kCentre + 35, kCentre + zeroLine);
        QVERIFY2(near(line, QColor(Qt::green), 60), qPrintable("zero line: " + describe(line)));
    }
}

void TestInstruments::adiRollTurnsTheBall() {
    QADI adi;
    adi.setRoll(90);
    const QImage image = render(adi);
    // Rolled right by 90 degrees the sky lies to the right, the ground to the left.
    const QColor right = image.pixelColor(kCentre + kR / 2, kCentre + 40);
    const QColor left = image.pixelColor(kCentre - kR / 2, kCentre + 40);
    QVERIFY2(near(right, kSky), qPrintable(describe(right)));
    QVERIFY2(near(left, kGround), qPrintable(describe(left)));
}

void TestInstruments::compassMarkerPointsAtTheYaw_data() {
    QTest::addColumn<double>("yaw");
    QTest::newRow("45") << 45.0;
    QTest::newRow("100") << 100.0;
    QTest::newRow("225") << 225.0;
    QTest::newRow("-45 wraps to 315") << -45.0;
}

void TestInstruments::compassMarkerPointsAtTheYaw() {
    QFETCH(double, yaw);
    QCompass compass;
    compass.setYaw(yaw);
    const QImage image = render(compass);
    // Inside the marker: between its tip on the rim and its base S / 12 further in.
    const double radius = kR - 2 - (2 * kR / 12) * 0.6;
    // Angles are measured clockwise from straight up: yaw 90 samples (282, 150) after rounding and
    // yaw 0 samples (150, 18).
    auto at = [&](double degrees) {
        const double a = degrees * M_PI / 180.0;
        return image.pixelColor(int(std::lround(kCentre + radius * std::sin(a))),
                                int(std::lround(kCentre - radius * std::cos(a))));
    };
    const QColor marker = at(yaw);
    const QColor opposite = at(yaw + 180);
    // The marker must be clearly red, and the opposite point plain sky, so a marker drawn at the
    // wrong angle fails one check or the other.
    QVERIFY2(marker.red() > 180 && marker.green() < 80 && marker.blue() < 80, qPrintable(describe(marker)));
    QVERIFY2(near(opposite, kSky), qPrintable(describe(opposite)));
}

void TestInstruments::instrumentsRepaintOnlyForAVisibleChange_data() {
    // Steps in degrees: the first moves the drawing (R 148) by less than half a pixel, the
    // second brings the total past it.
    QTest::addColumn<QString>("setter");
    QTest::addColumn<double>("small");
    QTest::addColumn<double>("visible");
    // Roll 0.1 moves the rim by 148 * 0.1 * pi / 180 = 0.26 px and 0.3 by 0.77 px; pitch 0.1
    // shifts the horizon 148 * 0.1 / 45 = 0.33 px and 0.2 by 0.66 px.
    QTest::newRow("roll") << "roll" << 0.1 << 0.3;
    QTest::newRow("pitch") << "pitch" << 0.1 << 0.2;
    // -0.1 wraps to 359.9, so this row checks that the change is measured across north as 0.1
    // degrees, not as 359.9.
    QTest::newRow("yaw across north") << "yaw" << -0.1 << -0.3;
}

void TestInstruments::instrumentsRepaintOnlyForAVisibleChange() {
    QFETCH(QString, setter);
    QFETCH(double, small);
    QFETCH(double, visible);
    QADI adi;
    QCompass compass;
    // The cast gives both branches of the conditional the common type RoundInstrument&.
    RoundInstrument& instrument = setter == "yaw" ? static_cast<RoundInstrument&>(compass) : adi;
    instrument.resize(kSide, kSide);
    instrument.show();
    // Waiting for exposure and flushing events lets the first paints land before the counter is
    // installed, so only paints caused by the setters are counted.
    QVERIFY(QTest::qWaitForWindowExposed(&instrument));
    QCoreApplication::processEvents();
    int paints = 0;
    PaintCounter counter(&paints);
    instrument.installEventFilter(&counter);
    auto set = [&](double value) {
        if (setter == "roll")
            adi.setRoll(value);
        else if (setter == "pitch")
            adi.setPitch(value);
        else
            compass.setYaw(value);
    };
    set(small);
    // Longer than the repaint interval: a repaint would have come by now.
    QTest::qWait(150);
    // Requires that the sub-pixel step caused no paint at all within 150 ms.
    QCOMPARE(paints, 0);
    set(visible);
    // QTRY because the repaint for the visible step may be scheduled rather than immediate.
    QTRY_VERIFY(paints > 0);
}

void TestInstruments::pageShowsRecordsAndIgnoresOtherMessages() {
    InstrumentWidget page;
    auto* adi = page.findChild<QADI*>("widgetPFD");
    auto* compass = page.findChild<QCompass*>("widgetHSI");
    auto* accX = page.findChild<QLabel*>("label_1011");
    auto* gyroZ = page.findChild<QLabel*>("label_1019");
    auto* temp = page.findChild<QLabel*>("label_1021");
    QVERIFY(adi && compass && accX && gyroZ && temp);
    // The placeholder text uses an ASCII colon with spaces; the updated text uses a full-width
    // colon and three decimals, so the comparisons below tell the two apart.
    QCOMPARE(gyroZ->text(), QString("GYROZ  :N/A"));

    auto* hub = RecvDataHandleManager::instance();
    // Each of these ids carries a valid record, yet labels and instruments must stay unchanged, so
    // the page filters by id and not by payload type.
    for (int id : {PageMessage::ArrayRecord, PageMessage::AhrsRecordRepeat, PageMessage::PagesLinkClosed,
                   PageMessage::Version})
        Q_EMIT hub->SignalSendMessageToPage(id, QVariant::fromValue(record(1)), 0);
    QCOMPARE(accX->text(), QString("ACCX:  N/A"));
    QCOMPARE(adi->roll(), 0.0);

    // The checks right after the emit expect the page to have applied the record already, before
    // control returns to the test.
    Q_EMIT hub->SignalSendMessageToPage(PageMessage::AhrsRecord, QVariant::fromValue(record(1)), 0);
    QCOMPARE(accX->text(), QString("ACCX：1.100"));
    QCOMPARE(gyroZ->text(), QString("GYROZ：4.000"));
    QCOMPARE(temp->text(), QString("TEMP：26.000"));
    QCOMPARE(adi->roll(), 11.0);
    QCOMPARE(adi->pitch(), 6.0);
    QCOMPARE(compass->yaw(), 341.0);
}

void TestInstruments::pageThrottlesInstrumentsAndLabels() {
    InstrumentWidget page;
    auto* adi = page.findChild<QADI*>("widgetPFD");
    auto* accX = page.findChild<QLabel*>("label_1011");
    auto* hub = RecvDataHandleManager::instance();
    QElapsedTimer sinceLabels;

    Q_EMIT hub->SignalSendMessageToPage(PageMessage::AhrsRecord, QVariant::fromValue(record(1)), 0);
    sinceLabels.start();
    // A second record within 20 ms of the first reaches neither the instruments nor the labels.
    Q_EMIT hub->SignalSendMessageToPage(PageMessage::AhrsRecord, QVariant::fromValue(record(2)), 0);
    // Only meaningful when this thread was not held up between the two messages.
    if (sinceLabels.elapsed() < 20) {
        QCOMPARE(adi->roll(), 11.0);
        QCOMPARE(accX->text(), QString("ACCX：1.100"));
    }

    // After 60 ms the instruments take record 3, roll 13, while the labels keep record 1 as long
    // as under 150 ms have passed since they last changed.
    QTest::qWait(60);
    Q_EMIT hub->SignalSendMessageToPage(PageMessage::AhrsRecord, QVariant::fromValue(record(3)), 0);
    QCOMPARE(adi->roll(), 13.0);
    if (sinceLabels.elapsed() < 150)
        QCOMPARE(accX->text(), QString("ACCX：1.100"));

    // After a further 250 ms, over 300 ms since the labels changed, both labels and instruments
    // show record 4.
    QTest::qWait(250);
    Q_EMIT hub->SignalSendMessageToPage(PageMessage::AhrsRecord, QVariant::fromValue(record(4)), 0);
    QCOMPARE(accX->text(), QString("ACCX：4.100"));
    QCOMPARE(adi->roll(), 14.0);
}

void TestInstruments::pageScalesTheInstruments() {
    InstrumentWidget page;
    auto* compass = page.findChild<QCompass*>("widgetHSI");
    auto* adi = page.findChild<QADI*>("widgetPFD");
    auto* labels = page.findChild<QWidget*>("widget_customLayout");
    page.show();
    // Default layout before any resize; doubling the page to twice 989 by 646 doubles every
    // geometry below.
    QTRY_COMPARE(compass->geometry(), QRect(180, 70, 300, 300));
    page.resize(2 * 989, 2 * 646);
    QTRY_COMPARE(compass->geometry(), QRect(360, 140, 600, 600));
    QCOMPARE(adi->geometry(), QRect(1020, 140, 600, 600));
    // 600 minus 4 gives 596, the same rule as drawingSizeFollowsTheSmallerSide; the 600 side also
    // equals the compass's maximum size.
    QCOMPARE(adi->drawingSize(), 596);
    QCOMPARE(labels->geometry(), QRect(480, 800, 1022, 322));
}

// Creates the application object that widgets need and runs every private slot in declaration
// order.
QTEST_MAIN(TestInstruments)
#include "tst_instrumentwidget.moc"
