#pragma once

// Checks a recording of the module simulator's stream frame by frame against the records the
// simulator sends.

#include "support/framecollector.h"

#include <QtTest>

// Each frame has the id and carries, byte for byte, sampleAt(firstSample + i): the record the
// simulator sent for that sample. Stops at the first frame that differs.
template <typename SampleAt>
void verifyFramesAreSamples(const QVector<FrameCollector::Frame>& frames, quint16 id, quint64 firstSample,
                            SampleAt sampleAt) {
    for (int i = 0; i < frames.size(); ++i) {
        QCOMPARE(frames[i].id, id);
        const auto sent = sampleAt(firstSample + quint64(i));
        QVERIFY2(frames[i].payload == QByteArray(reinterpret_cast<const char*>(&sent), sizeof sent),
                 qPrintable(QString("frame %1 is not sample %2").arg(i).arg(firstSample + quint64(i))));
    }
}
