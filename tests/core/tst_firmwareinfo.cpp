/*
 * Checks how a message 31001 payload becomes a firmware info record and then six text lines: three
 * numbers, a four-byte field shown as text, three numbers run together, and two text fields joined
 * by a comma. The builder writes six little-endian words, then text at offsets 24, 44 and 64.
 * fromArray passes the whole 230-byte buffer, which is longer than the record, to recordFromBytes.
 */
#include "core/firmwareinfo.h"

#include <QtEndian>
#include <QtTest>

namespace {

// A message 31001 payload as it arrives, longer than the record.
QByteArray infoPayload(const QByteArray& text1, const QByteArray& text2, const QByteArray& text3) {
    QByteArray payload(230, '\0');
    // The fourth to sixth words, 1, 20 and 300, come out together on one line as 120300.
    const quint32 words[] = {1, 22, 0x44434241, 1, 20, 300};
    for (int i = 0; i < 6; ++i)
        qToLittleEndian<quint32>(words[i], payload.data() + 4 * i);
    payload.replace(24, text1.size(), text1);
    payload.replace(44, text2.size(), text2);
    payload.replace(64, text3.size(), text3);
    // This word sits right after the third text field, so a third text of 144 bytes with no
    // terminator shows that reading stops at the field's end.
    qToLittleEndian<quint32>(0xFFFFFFFF, payload.data() + 208);
    return payload;
}

FirmwareInfoPayload fromArray(const QByteArray& payload) {
    return recordFromBytes<FirmwareInfoPayload>(reinterpret_cast<const quint8*>(payload.constData()),
                                                quint32(payload.size()));
}

} // namespace

class TestFirmwareInfo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sixLines();
    void unterminatedTextsEndAtTheirField();
};

void TestFirmwareInfo::sixLines() {
    const FirmwareInfoPayload info = fromArray(infoPayload("V1.2.3", "2024-05-01", "caf\xE9 build"));
    // The lone byte E9, which is not valid UTF-8, comes out as é.
    QCOMPARE(firmwareInfoText(info), QString::fromUtf8("1\n22\nABCD\n120300\nV1.2.3,2024-05-01\ncafé build"));
}

void TestFirmwareInfo::unterminatedTextsEndAtTheirField() {
    const FirmwareInfoPayload info =
        fromArray(infoPayload(QByteArray(20, 'a'), QByteArray(20, 'b'), QByteArray(144, 'c')));
    const QStringList lines = firmwareInfoText(info).split('\n');
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[4], QString(20, 'a') + ',' + QString(20, 'b'));
    QCOMPARE(lines[5], QString(144, 'c'));
}

QTEST_APPLESS_MAIN(TestFirmwareInfo)
#include "tst_firmwareinfo.moc"
