#pragma once

// What every fuzz target shares: a quiet process, and input bytes in heap blocks of exactly
// their size, so a read one byte past the end is an AddressSanitizer report instead of a read
// of a neighbour's bytes.

#include "core/log.h"

#include <QByteArray>
#include <QDir>
#include <QtGlobal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <spdlog/spdlog.h>

namespace fuzz {

// No log lines and no Qt messages: the parsers log what they reject, and at a million inputs
// a minute that would be the whole run's work.
inline void quietProcess() {
    silenceLogging();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// Where a target keeps the files it reads back for every input: in memory where the system has
// such a place, so a run measures the parser rather than the disk.
inline QString scratchDirTemplate() {
    const QString shm = QStringLiteral("/dev/shm");
    return (QDir(shm).exists() ? shm : QDir::tempPath()) + QStringLiteral("/dazi-fuzz-XXXXXX");
}

// A copy of some bytes in a heap block of exactly their size.
class ExactBytes {
public:
    ExactBytes(const uint8_t* data, size_t size) : m_size(size), m_bytes(new quint8[size ? size : 1]) {
        if (size)
            std::memcpy(m_bytes.get(), data, size);
    }
    const quint8* data() const { return m_bytes.get(); }
    quint32 size() const { return quint32(m_size); }

private:
    size_t m_size;
    std::unique_ptr<quint8[]> m_bytes;
};

// Pieces of an input, each copied to the very end of one heap block as long as the input, so
// reading one byte past a piece runs into the block's end, as with a block of the piece's own
// size, without an allocation per piece.
class PieceBlock {
public:
    explicit PieceBlock(quint32 capacity)
        : m_capacity(capacity), m_bytes(new quint8[capacity ? capacity : 1]) {}
    const quint8* place(const quint8* piece, quint32 length) {
        quint8* start = m_bytes.get() + (m_capacity - length);
        std::memcpy(start, piece, length);
        return start;
    }

private:
    quint32 m_capacity;
    std::unique_ptr<quint8[]> m_bytes;
};

// Deterministic numbers drawn from a seed (splitmix64): cut points and choices that follow
// from the input, so a crash replays from its file alone.
class Draw {
public:
    explicit Draw(const uint8_t* data, size_t size) {
        // FNV-1a over the whole input.
        m_state = 1469598103934665603ull;
        for (size_t i = 0; i < size; ++i)
            m_state = (m_state ^ data[i]) * 1099511628211ull;
    }
    quint64 next() {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A piece length of 1 to limit, mostly short so frame edges fall inside pieces.
    quint32 pieceLength(quint32 limit) {
        const quint64 r = next();
        const quint32 longest = (r & 3) == 0 ? 4096 : (r & 3) == 1 ? 64 : 8;
        return qMin<quint32>(limit, 1 + quint32((r >> 2) % longest));
    }

private:
    quint64 m_state;
};

// Ends the run with a message the fuzzer's report shows: an oracle found two outputs that
// must be equal and are not.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz oracle failed: %s\n", what);
    std::abort();
}

inline void check(bool condition, const char* what) {
    if (!condition)
        fail(what);
}

} // namespace fuzz
