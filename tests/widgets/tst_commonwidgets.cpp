/*
 * Tests CommonFunctions::scaledPicture, which loads an image file and fits it into a box keeping
 * its aspect ratio, enlarging it too, and refreshStyle, which makes a widget pick up a changed
 * dynamic property in its style sheet.
 */
#include "widgets/commonwidgets.h"

#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestCommonWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scaledPictureKeepsAspectRatio_data();
    void scaledPictureKeepsAspectRatio();
    void missingPictureIsNull();
    void refreshStyleFollowsDynamicProperty();
};

void TestCommonWidgets::scaledPictureKeepsAspectRatio_data() {
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("expected");
    // 200x100 into 50x50 scales by the tighter factor 0.25 (width), giving 50x25; 40x160 into
    // 300x80 by 0.5 (height), giving 20x80.
    QTest::newRow("wide into square") << QSize(200, 100) << QSize(50, 50) << QSize(50, 25);
    QTest::newRow("tall into wide") << QSize(40, 160) << QSize(300, 80) << QSize(20, 80);
    // 10x10 into 64x32: factor 3.2 from the height, so 32x32.
    QTest::newRow("enlarged") << QSize(10, 10) << QSize(64, 32) << QSize(32, 32);
}

void TestCommonWidgets::scaledPictureKeepsAspectRatio() {
    QFETCH(QSize, image);
    QFETCH(QSize, box);
    QFETCH(QSize, expected);
    QTemporaryDir dir;
    const QString path = dir.path() + "/picture.png";
    QImage picture(image, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(path));
    const QPixmap scaled = CommonFunctions::scaledPicture(path, box);
    QCOMPARE(scaled.size(), expected);
    // The centre pixel checks that the scaled picture still holds the red image.
    QCOMPARE(scaled.toImage().pixelColor(expected.width() / 2, expected.height() / 2), QColor(Qt::red));
}

void TestCommonWidgets::missingPictureIsNull() {
    QVERIFY(CommonFunctions::scaledPicture("/nonexistent/picture.png", QSize(10, 10)).isNull());
}

void TestCommonWidgets::refreshStyleFollowsDynamicProperty() {
    QPushButton button("连接");
    button.setStyleSheet("QPushButton[isConnected=\"true\"] { color: rgb(0, 128, 0); }"
                         "QPushButton[isConnected=\"false\"] { color: rgb(200, 0, 0); }");
    button.setProperty("isConnected", false);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QCOMPARE(button.palette().color(QPalette::ButtonText), QColor(200, 0, 0));

    // The property change is followed by refreshStyle before the colour is read, so the green
    // colour checks that call.
    button.setProperty("isConnected", true);
    CommonFunctions::refreshStyle(&button);
    QCOMPARE(button.palette().color(QPalette::ButtonText), QColor(0, 128, 0));
}

QTEST_MAIN(TestCommonWidgets)
#include "tst_commonwidgets.moc"
