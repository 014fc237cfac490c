/*
 * Decides at random, one frame at a time, whether to drop the frame or flip one of its bits, using
 * the global random generator and the two probabilities given at construction.
 */
#include "faultinjector.h"

#include <QRandomGenerator>

FaultInjector::FaultInjector(double dropProbability, double corruptProbability)
    : m_drop(dropProbability), m_corrupt(corruptProbability) {}

bool FaultInjector::chance(double probability) {
    // A probability of 0 or below never fires, and one of 1 or above always does.
    return probability > 0 && QRandomGenerator::global()->generateDouble() < probability;
}

bool FaultInjector::pass() {
    return !chance(m_drop);
}

bool FaultInjector::maybeCorrupt(quint8* bytes, int size, int from) {
    if (size <= from || !chance(m_corrupt))
        return false;
    // The byte is picked uniformly from from..size-1, and one of its 8 bits is flipped.
    const int at = from + int(QRandomGenerator::global()->bounded(size - from));
    bytes[at] ^= quint8(1u << QRandomGenerator::global()->bounded(8));
    return true;
}
