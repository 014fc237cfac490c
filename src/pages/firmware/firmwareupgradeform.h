#pragma once

// The rules of the firmware upgrade page without its widgets: which requests it may start,
// what it tells the user when it refuses, and its two file tools. Qt Core only.

#include "core/payloadrecords.h"

#include <QCoreApplication>
#include <QString>

class FirmwareUpgradeForm {
    Q_DECLARE_TR_FUNCTIONS(FirmwareUpgradeForm)

public:
    // The mode radio buttons; None when none is chosen.
    enum class Choice { None, Serial, Compatible, Batch, Pcan };

    // The answer to a start: a refusal (nothing is sent), or a request, possibly with a notice
    // shown before it starts.
    struct Start {
        bool refused = false;
        bool warning = false; // a warning box rather than an information box
        QString title;
        QString text; // the refusal, or the notice of a request that still starts
        UpLoadData request;
    };

    // What the CAN panel holds for a PCAN run.
    struct CanLink {
        quint16 channel = 0;
        quint16 baudCode = 0;
        quint32 txId = 0;
    };

    // Builds the request from the page's inputs; previous is the last request (its mode stays
    // when no radio button is chosen).
    static Start start(Choice choice, const QString& path, const UpLoadData& previous, const CanLink& can);

    // The CRC tool: the name under which the file is stored for batch and CAN upgrades, from
    // the deciphered image padded with 0xFF to 0x3C000 bytes when shorter. Empty when the
    // file cannot be read, or (with *errorText set) when the configured key is no key.
    static QString crcToolName(const QString& path, quint32* crc = nullptr, QString* errorText = nullptr);

    // The encryption tool: the plain image at from, enciphered into to. False with the
    // message box text when a file cannot be read or written.
    static bool encryptFile(const QString& from, const QString& to, QString* errorText);
};
