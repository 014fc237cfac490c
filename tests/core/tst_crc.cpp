#include "core/crc.h"

#include <QtTest>

class TestCrc : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checkValues();
};

void TestCrc::checkValues() {
    const quint8 abc[] = {'a', 'b', 'c'};
    QCOMPARE(crc32Update(1u, abc, 3), 0xCBA7F2E7u);
    QCOMPARE(crc32Update(abc, 3, 1u), 0xCBA7F2E7u);
    QCOMPARE(crc32Update(0x1234u, abc, 0), 0x1234u);
    QCOMPARE(crc8(abc, 3), quint16(0x5F));
}

QTEST_APPLESS_MAIN(TestCrc)
#include "tst_crc.moc"
