#pragma once

// Long command frames as text: the form the serial assistant and the command-line tool
// show, read back and check.

#include "payloadrecords.h"

#include <QByteArray>
#include <QString>

// Bytes as upper-case hexadecimal pairs joined by the separator ("55 AA 01" or "55,AA,01").
QString hexPairsText(const QByteArray& bytes, char separator);

struct LongCommandFields {
    quint16 id = 0;
    RecvOneParameterPayload params;
};

// Reads comma-separated hexadecimal bytes over a long command frame: parts that are not
// hexadecimal are skipped, each part gives its low byte, bytes past the 34th are ignored
// and missing ones count as 0.
LongCommandFields parseLongCommandText(const QString& text);

struct LongCommandCheck {
    enum Outcome {
        Passed,
        Failed,            // the CRC does not match
        TooFewBytes,       // fewer than 6 bytes: nothing to check, reported as a failure
        Empty,             // no text
        UnknownCharacters, // something other than hexadecimal digits, commas and white space
        TooShort,          // fewer than 10 digits
        TooFewParts        // fewer than 5 byte groups
    };

    Outcome outcome = Empty;
    quint32 computedCrc = 0; // over all bytes but the last four
    quint32 receivedCrc = 0; // the last four bytes, little-endian

    bool malformed() const { return outcome >= Empty; }
    // The text shown to the user.
    QString userText() const;
    // Writes the log line of a completed check; malformed text leaves no log line.
    void log() const;
};

// Checks hexadecimal bytes separated by commas and/or white space: the last four bytes
// must be the frame CRC of the bytes before them.
LongCommandCheck checkLongCommandText(const QString& text);
