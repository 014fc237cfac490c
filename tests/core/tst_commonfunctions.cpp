/*
 * Tests the shared helpers in CommonFunctions. delayMs waits while still handling queued events.
 * waitUntil runs a BoundedWait: it checks met, aborted, the deadline and a step budget around each
 * step call, and it advances a caller-owned step counter that persists across calls. writeCsvRows
 * opens the file when needed, writes GBK-encoded comma-separated rows, and leaves the file open
 * for further appends; its failure paths log a debug message and return false.
 */
#include "core/commonfunctions.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

class TestCommonFunctions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void delayKeepsHandlingEvents();
    void boundedWaitEnds_data();
    void boundedWaitEnds();
    void boundedWaitsShareOneStepBudget();
    void csvRowsAreGbkAndAppendWhileOpen();
    void csvFailures();
};

void TestCommonFunctions::delayKeepsHandlingEvents() {
    bool delivered = false;
    // The queued call can only run if delayMs processes events while it waits.
    QMetaObject::invokeMethod(
        this, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    CommonFunctions::delayMs(20);
    QVERIFY(delivered);
}

void TestCommonFunctions::boundedWaitEnds_data() {
    QTest::addColumn<int>("metAfterSteps");   // -1: never
    QTest::addColumn<int>("abortAfterSteps"); // -1: never
    QTest::addColumn<int>("maxSteps");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("stepsRun");
    using CommonFunctions::WaitEnd;
    QTest::newRow("met at once") << 0 << -1 << 10 << int(WaitEnd::Met) << 0;
    QTest::newRow("met after steps") << 3 << -1 << 10 << int(WaitEnd::Met) << 3;
    QTest::newRow("met by the last allowed step") << 10 << -1 << 10 << int(WaitEnd::Met) << 10;
    // After the last allowed step with met still false, one more step runs before waitUntil gives
    // up, so maxSteps 10 gives 11 steps.
    QTest::newRow("gives up after one step more") << -1 << -1 << 10 << int(WaitEnd::GaveUp) << 11;
    // aborted is checked before each step, so an abort at 2 stops the wait after two steps.
    QTest::newRow("aborted before the next step") << -1 << 2 << 10 << int(WaitEnd::Aborted) << 2;
}

void TestCommonFunctions::boundedWaitEnds() {
    QFETCH(int, metAfterSteps);
    QFETCH(int, abortAfterSteps);
    QFETCH(int, maxSteps);
    QFETCH(int, end);
    QFETCH(int, stepsRun);
    int steps = 0;
    CommonFunctions::BoundedWait wait;
    // The deadline is far off, so only met, aborted or the step budget can end the wait.
    wait.deadlineMs = CommonFunctions::nowMs() + 60000;
    wait.pauseMs = 1;
    // waitUntil itself advances steps, and met and aborted see the count through these captures.
    wait.met = [&] { return metAfterSteps >= 0 && steps >= metAfterSteps; };
    wait.aborted = [&] { return abortAfterSteps >= 0 && steps >= abortAfterSteps; };
    int stepCalls = 0;
    wait.step = [&] { ++stepCalls; };
    wait.maxSteps = maxSteps;
    QCOMPARE(int(CommonFunctions::waitUntil(wait, steps)), end);
    QCOMPARE(stepCalls, stepsRun);
}

void TestCommonFunctions::boundedWaitsShareOneStepBudget() {
    using CommonFunctions::WaitEnd;
    CommonFunctions::BoundedWait wait;
    wait.met = [] { return false; };
    wait.maxSteps = 5;
    // A deadline that has already passed ends the wait before any step is taken.
    wait.deadlineMs = CommonFunctions::nowMs() - 1;
    int steps = 0;
    QCOMPARE(CommonFunctions::waitUntil(wait, steps), WaitEnd::DeadlinePassed); // no step once past it
    QCOMPARE(steps, 0);

    wait.deadlineMs = CommonFunctions::nowMs() + 60000;
    int metAt = 3;
    wait.met = [&] { return steps >= metAt; };
    // steps continues from this counter and reaches 3.
    QCOMPARE(CommonFunctions::waitUntil(wait, steps), WaitEnd::Met);
    metAt = 100;
    // The budget counts the shared counter, not steps per call: the second wait starts at 3 and
    // gives up at 6, one past maxSteps 5.
    QCOMPARE(CommonFunctions::waitUntil(wait, steps), WaitEnd::GaveUp);
    QCOMPARE(steps, 6); // three steps of the first wait, three of the second
}

void TestCommonFunctions::csvRowsAreGbkAndAppendWhileOpen() {
    QTemporaryDir dir;
    QFile file(dir.path() + "/rows.csv");
    // writeCsvRows opens the file itself, joins cells with commas, ends each row with \n, and
    // leaves the file open.
    QVERIFY(CommonFunctions::writeCsvRows(file, {{"时间", "俯仰角", "roll"}, {"1", "-0.5", "2.25"}}));
    QVERIFY(file.isOpen());
    // The second call appends to the file that is still open; an empty cell gives two adjacent
    // commas.
    QVERIFY(CommonFunctions::writeCsvRows(file, {{"2", "", "3"}}));
    file.close();

    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString expected = "时间,俯仰角,roll\n1,-0.5,2.25\n2,,3\n";
    // The file holds GBK-encoded bytes, so the expected text is encoded the same way before
    // comparing.
    QCOMPARE(file.readAll(), QTextCodec::codecForName("GBK")->fromUnicode(expected));
}

void TestCommonFunctions::csvFailures() {
    QFile unnamed;
    // A QFile without a name fails before any open and logs this debug message.
    QTest::ignoreMessage(QtDebugMsg, "请选择文件的路径");
    QVERIFY(!CommonFunctions::writeCsvRows(unnamed, {{"a"}}));

    QTemporaryDir dir;
    QFile unreachable(dir.path() + "/missing/rows.csv");
    // A path in a missing directory fails on open, logs the message followed by the path, and
    // leaves no file behind.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Failed to open file for writing: \\S"));
    QVERIFY(!CommonFunctions::writeCsvRows(unreachable, {{"a"}}));
    QVERIFY(!QFile::exists(unreachable.fileName()));
}

QTEST_GUILESS_MAIN(TestCommonFunctions)
#include "tst_commonfunctions.moc"
