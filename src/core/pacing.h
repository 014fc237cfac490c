#pragma once

// The length of a protocol's own pauses and time-outs: the bootloader dialogue's pauses between
// commands and blocks, its reply waits, the bus discovery and the entry into the bootloader; the
// parameter table write's entry pauses and waits, the pause before a table read is asked for
// again; the parameter sequences' acknowledge waits and the flash store; the wait for the module's
// version answer before a parameter backup and in the command-line version query; the serial
// panel's listening step at each rate of its baud-rate search; the station's patience with a busy
// records file. The product runs them at full
// length. A factor below 1, taken from the environment variable DAZIRARAV_PACING, shortens them: a
// testing aid for runs against the module simulator, which answers at once. Read once per run, so
// a test may change it between runs.

#include <QtGlobal>

class Pacing {
public:
    static constexpr const char* kVariable = "DAZIRARAV_PACING";
    // A shortened time-out never drops below this: a loaded machine still gets its answer in.
    static constexpr int kShortestTimeoutMs = 300;

    explicit Pacing(double factor = 1.0);
    // The factor DAZIRARAV_PACING names (a number in (0, 1]); full length when unset or invalid.
    static Pacing fromEnvironment();

    double factor() const { return m_factor; }
    bool isFullLength() const { return m_factor >= 1.0; }
    // A pause of ms at full length, shortened: never below 1 ms when ms is not 0.
    int pause(int ms) const;
    // A time-out of ms at full length, shortened: never below kShortestTimeoutMs (or ms itself).
    qint64 timeout(qint64 ms) const;

private:
    double m_factor;
};
