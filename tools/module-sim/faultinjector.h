#pragma once

// Faults a test may ask the simulated module for: frames lost on the way, or arriving
// with one bit flipped.

#include <QByteArray>

class FaultInjector {
public:
    FaultInjector(double dropProbability, double corruptProbability);

    // Decides for one outgoing frame: false means the frame is lost.
    bool pass();
    // Flips one bit of one byte from `from` on (the sync stays intact, so the receiver
    // finds the frame and fails its check), with the corrupt probability; true when it did.
    bool maybeCorrupt(quint8* bytes, int size, int from);

private:
    bool chance(double probability);

    double m_drop;
    double m_corrupt;
};
