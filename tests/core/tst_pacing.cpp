// The pacing of protocol pauses: full length unless DAZIRARAV_PACING names a factor in (0, 1];
// shortened pauses never vanish and shortened time-outs keep a floor.

#include "core/pacing.h"

#include <QtTest>

// Each row sets or clears the variable and then reads a fresh Pacing, so the tests depend on no
// outside setting of it.
class TestPacing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromEnvironment_data();
    void fromEnvironment();
};

void TestPacing::fromEnvironment_data() {
    QTest::addColumn<QByteArray>("variable"); // empty: unset
    QTest::addColumn<int>("pause20");
    QTest::addColumn<int>("pause2000");
    QTest::addColumn<qint64>("timeout100");
    QTest::addColumn<qint64>("timeout30000");
    // Unset, a factor of 1, text that is not a number and a factor above 1 all leave every length
    // as given.
    QTest::newRow("unset: full length") << QByteArray() << 20 << 2000 << qint64(100) << qint64(30000);
    QTest::newRow("one: full length") << QByteArray("1") << 20 << 2000 << qint64(100) << qint64(30000);
    QTest::newRow("not a number: full length")
        << QByteArray("fast") << 20 << 2000 << qint64(100) << qint64(30000);
    QTest::newRow("above one: full length") << QByteArray("3") << 20 << 2000 << qint64(100) << qint64(30000);
    // At 0.05: 20 becomes 1, 2000 becomes 100 and 30000 becomes 1500, but the time-out of 100
    // stays 100 rather than 5.
    QTest::newRow("a twentieth") << QByteArray("0.05") << 1 << 100 << qint64(100) << qint64(1500);
    // At 0.001 the pause of 20 would be 0.02 but stays 1, and the time-out of 30000 gives 300
    // rather than 30.
    QTest::newRow("a thousandth") << QByteArray("0.001") << 1 << 2 << qint64(100) << qint64(300);
}

void TestPacing::fromEnvironment() {
    QFETCH(QByteArray, variable);
    QFETCH(int, pause20);
    QFETCH(int, pause2000);
    QFETCH(qint64, timeout100);
    QFETCH(qint64, timeout30000);
    // Clearing the variable for an empty row keeps a value from the previous row from carrying
    // over.
    if (variable.isEmpty())
        qunsetenv(Pacing::kVariable);
    else
        qputenv(Pacing::kVariable, variable);
    const Pacing pacing = Pacing::fromEnvironment();
    QCOMPARE(pacing.pause(20), pause20);
    QCOMPARE(pacing.pause(2000), pause2000);
    // A zero pause stays zero at every factor. Only nonzero pauses are kept from vanishing.
    QCOMPARE(pacing.pause(0), 0);
    QCOMPARE(pacing.timeout(100), timeout100);
    QCOMPARE(pacing.timeout(30000), timeout30000);
    // Clears the variable so later test functions start with full-length pacing.
    qunsetenv(Pacing::kVariable);
}

QTEST_APPLESS_MAIN(TestPacing)
#include "tst_pacing.moc"
