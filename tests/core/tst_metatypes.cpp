/*
 * Checks that the type names used by signals and variants resolve to the same meta-type ids as the
 * C++ types once the registration calls have run. The table-driven test compares names of
 * fixed-width integers, records and maps with their ids. Another test copies std::string through
 * the meta-type system under the name "string". Two records are then sent from a worker thread to
 * slots in the test's thread, and parameter maps held in QVariant are read back as associative
 * containers. initTestCase registers everything once, before any test function runs.
 */
#include "core/metatypes.h"
#include "core/payloadrecords.h"

#include <QScopeGuard>
#include <QThread>
#include <QtTest>

namespace {
// Emits a record from its own thread to a receiver in the test's thread.
class Sender : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // Passed by value, so a queued connection has to copy the record through its registered
    // meta-type.
    void ahrs(AhrsData data);
    // The connection in recordsCrossThreadsQueued takes this as ParamTableMap, and
    // namesAreRegistered expects both names to share one id.
    void table(QMap<quint32, float> table);
};
} // namespace

class TestMetaTypes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void namesAreRegistered_data();
    void namesAreRegistered();
    void stdStringIsKnownAsString();
    void recordsCrossThreadsQueued();
    void parameterMapsAreIterableFromVariants();
};

// QtTest runs this once before the first test function, so every later lookup by name sees the
// types these two calls register.
void TestMetaTypes::initTestCase() {
    registerMetaTypes();
    ensureLateMetaTypes();
}

void TestMetaTypes::namesAreRegistered_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("type");
    QTest::newRow("uint8_t") << QByteArray("uint8_t") << int(QMetaType::UChar);
    QTest::newRow("uint16_t") << QByteArray("uint16_t") << int(QMetaType::UShort);
    QTest::newRow("uint32_t") << QByteArray("uint32_t") << int(QMetaType::UInt);
    QTest::newRow("uint64_t") << QByteArray("uint64_t") << int(QMetaType::ULongLong);
    QTest::newRow("int8_t") << QByteArray("int8_t") << int(QMetaType::SChar);
    QTest::newRow("int16_t") << QByteArray("int16_t") << int(QMetaType::Short);
    QTest::newRow("int32_t") << QByteArray("int32_t") << int(QMetaType::Int);
    QTest::newRow("int64_t") << QByteArray("int64_t") << int(QMetaType::LongLong);
    QTest::newRow("QList<QVariant") << QByteArray("QList<QVariant") << int(QMetaType::QVariantList);
    QTest::newRow("AhrsData") << QByteArray("AhrsData") << qMetaTypeId<AhrsData>();
    QTest::newRow("RetestParamData") << QByteArray("RetestParamData") << qMetaTypeId<RetestParamData>();
    QTest::newRow("UpLoadData") << QByteArray("UpLoadData") << qMetaTypeId<UpLoadData>();
    QTest::newRow("SerialState") << QByteArray("SerialState") << qMetaTypeId<SerialState>();
    QTest::newRow("ParamTableReqType") << QByteArray("ParamTableReqType") << qMetaTypeId<ParamTableReqType>();
    QTest::newRow("TPCANMsg") << QByteArray("TPCANMsg") << qMetaTypeId<TPCANMsg>();
    QTest::newRow("VersionPayload") << QByteArray("VersionPayload") << qMetaTypeId<VersionPayload>();
    // Both spellings must give the id of ParamTableMap, so the alias and the spelled-out template
    // name are one registered type.
    QTest::newRow("QMap<quint32,float>") << QByteArray("QMap<quint32,float>") << qMetaTypeId<ParamTableMap>();
    QTest::newRow("ParamTableMap") << QByteArray("ParamTableMap") << qMetaTypeId<ParamTableMap>();
    // The signed map is registered under its own spelled-out name, separate from the unsigned one.
    QTest::newRow("QMap<qint32,float>")
        << QByteArray("QMap<qint32,float>") << qMetaTypeId<SignedParamTableMap>();
}

void TestMetaTypes::namesAreRegistered() {
    QFETCH(QByteArray, name);
    QFETCH(int, type);
    // QMetaType::type returns UnknownType for a name it does not know. Without this check, a row
    // whose type is also unknown would pass by comparing zero with zero.
    QVERIFY(type != QMetaType::UnknownType);
    QCOMPARE(QMetaType::type(name.constData()), type);
}

void TestMetaTypes::stdStringIsKnownAsString() {
    const int type = QMetaType::type("string");
    QVERIFY(type != QMetaType::UnknownType);
    // Equal sizes show the registered type is std::string itself and not some other type under
    // that name.
    QCOMPARE(QMetaType::sizeOf(type), int(sizeof(std::string)));
    const std::string text = "AT+VERSION";
    // create with a source pointer copy-constructs a new object from text. destroy then frees it,
    // so the comparison reads a separate copy.
    void* copy = QMetaType::create(type, &text);
    QCOMPARE(*static_cast<std::string*>(copy), text);
    QMetaType::destroy(type, copy);
}

void TestMetaTypes::recordsCrossThreadsQueued() {
    Sender sender;
    QThread thread;
    // The sender now lives in the worker thread. Its emissions reach the lambdas, whose context is
    // this in the test's thread, as queued events that copy each argument.
    sender.moveToThread(&thread);
    AhrsData received;
    ParamTableMap receivedTable;
    connect(&sender, &Sender::ahrs, this, [&received](AhrsData data) { received = data; });
    connect(&sender, &Sender::table, this, [&receivedTable](ParamTableMap table) { receivedTable = table; });
    // The context object is the sender, so this lambda runs in the worker thread once it starts,
    // and both signals are emitted there.
    connect(&thread, &QThread::started, &sender, [&sender] {
        AhrsData data;
        data.yaw = 12.5f;
        Q_EMIT sender.ahrs(data);
        // Keys 1 and 300 give the two entries whose count ends the wait and the value checked
        // below.
        Q_EMIT sender.table({{1u, 0.5f}, {300u, -2.0f}});
    });
    thread.start();
    // Runs on every exit, including the early return of a failed QTRY or QCOMPARE, so the thread
    // is stopped and joined before the QThread object is destroyed.
    const auto stopThread = qScopeGuard([&thread] {
        thread.quit();
        thread.wait();
    });
    // Spins the event loop until both table entries arrive, for at most 10000 ms. ahrs was queued
    // earlier to the same receiver, so its lambda has already run by then.
    QTRY_COMPARE_WITH_TIMEOUT(receivedTable.size(), 2, 10000);
    QCOMPARE(received.yaw, 12.5f);
    QCOMPARE(receivedTable.value(300u), -2.0f);
}

void TestMetaTypes::parameterMapsAreIterableFromVariants() {
    const QVariant unsignedMap = QVariant::fromValue(ParamTableMap{{7u, 1.5f}, {9u, 2.5f}});
    const QVariant signedMap = QVariant::fromValue(SignedParamTableMap{{-3, 4.0f}});
    // This conversion and the iterable below need the associative converter the registration
    // installs for the map type.
    QVERIFY(unsignedMap.canConvert<QVariantMap>());
    QAssociativeIterable iterable = unsignedMap.value<QAssociativeIterable>();
    QCOMPARE(iterable.size(), 2);
    // The key is wrapped as an unsigned QVariant to match the map's quint32 keys.
    QCOMPARE(iterable.value(QVariant::fromValue(9u)).toFloat(), 2.5f);
    // A plain int key looks up -3 in the signed map.
    QCOMPARE(signedMap.value<QAssociativeIterable>().value(-3).toFloat(), 4.0f);
}

// GUILESS_MAIN creates a QCoreApplication, whose event loop delivers the queued cross-thread
// signals.
QTEST_GUILESS_MAIN(TestMetaTypes)
#include "tst_metatypes.moc"
