#include "core/commonfunctions.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

class TestCommonFunctions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void delayKeepsHandlingEvents();
    void csvRowsAreGbkAndAppendWhileOpen();
    void csvFailures();
};

void TestCommonFunctions::delayKeepsHandlingEvents() {
    bool delivered = false;
    QMetaObject::invokeMethod(
        this, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    CommonFunctions::delayMs(20);
    QVERIFY(delivered);
}

void TestCommonFunctions::csvRowsAreGbkAndAppendWhileOpen() {
    QTemporaryDir dir;
    QFile file(dir.path() + "/rows.csv");
    QVERIFY(CommonFunctions::writeCsvRows(file, {{"时间", "俯仰角", "roll"}, {"1", "-0.5", "2.25"}}));
    QVERIFY(file.isOpen());
    QVERIFY(CommonFunctions::writeCsvRows(file, {{"2", "", "3"}}));
    file.close();

    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString expected = "时间,俯仰角,roll\n1,-0.5,2.25\n2,,3\n";
    QCOMPARE(file.readAll(), QTextCodec::codecForName("GBK")->fromUnicode(expected));
}

void TestCommonFunctions::csvFailures() {
    QFile unnamed;
    QTest::ignoreMessage(QtDebugMsg, "请选择文件的路径");
    QVERIFY(!CommonFunctions::writeCsvRows(unnamed, {{"a"}}));

    QTemporaryDir dir;
    QFile unreachable(dir.path() + "/missing/rows.csv");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Failed to open file for writing: \\S"));
    QVERIFY(!CommonFunctions::writeCsvRows(unreachable, {{"a"}}));
    QVERIFY(!QFile::exists(unreachable.fileName()));
}

QTEST_GUILESS_MAIN(TestCommonFunctions)
#include "tst_commonfunctions.moc"
