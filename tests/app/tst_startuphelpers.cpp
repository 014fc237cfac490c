/*
 * Tests three startup helpers: placeWindow, which sizes and positions the main window from the
 * screen and design sizes, applySkin, which loads a style sheet from resources into the
 * application, and applyLanguage, which installs translations so Qt's standard dialog buttons show
 * Chinese text. The skin and language checks need a running QApplication, which QTEST_MAIN creates
 * before any slot runs.
 */
#include "app/startup.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TestStartupHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placeWindow_data();
    void placeWindow();
    void skinBecomesApplicationStyleSheet();
    void standardButtonsSpeakChinese();
};

void TestStartupHelpers::placeWindow_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("designed");
    QTest::addColumn<QRect>("expected");
    // In each row the expected size is three quarters of the screen width and four fifths of its
    // height, rounded down: 1366 × 0.75 = 1024.5 gives 1024, and 768 × 0.8 = 614.4 gives 614.
    QTest::newRow("full HD") << QSize(1920, 1080) << QSize(1189, 762) << QRect(243, 90, 1440, 864);
    QTest::newRow("1366 x 768") << QSize(1366, 768) << QSize(1189, 762) << QRect(59, 1, 1024, 614);
    // A screen smaller than the design gives a rectangle with negative x and y.
    QTest::newRow("screen smaller than design")
        << QSize(1024, 600) << QSize(1189, 762) << QRect(-55, -46, 768, 480);
}

void TestStartupHelpers::placeWindow() {
    QFETCH(QSize, screen);
    QFETCH(QSize, designed);
    QFETCH(QRect, expected);
    // The global scope qualifier is needed because the slot of the same name hides the free
    // function inside this class.
    QCOMPARE(::placeWindow(screen, designed), expected);
}

void TestStartupHelpers::skinBecomesApplicationStyleSheet() {
    QVERIFY(applySkin());
    QFile skin(":/skin/resources/skin/skin.qss");
    QVERIFY(skin.open(QIODevice::ReadOnly));
    QVERIFY(!qApp->styleSheet().isEmpty());
    // The resource bytes are decoded as UTF-8, so applySkin must decode the file the same way for
    // the texts to match.
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(skin.readAll()));
}

// Qt's own texts match the Chinese window: the standard buttons read 是/否.
void TestStartupHelpers::standardButtonsSpeakChinese() {
    QVERIFY(applyLanguage(QStringLiteral("zh_CN")));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The (&Y) and (&N) suffixes keep the keyboard mnemonics; Cancel's translation carries none.
    QCOMPARE(box.button(QMessageBox::Yes)->text(), QString("是(&Y)"));
    QCOMPARE(box.button(QMessageBox::No)->text(), QString("否(&N)"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString("取消"));
}

QTEST_MAIN(TestStartupHelpers)
#include "tst_startuphelpers.moc"
