#pragma once

// The rules of the parameter configuration page, apart from any widget: the combo lists, how
// a received parameter record is shown, which form contents are refused for writing (in the
// order the user is told), and the record a write sends. ImuParameterConfigWidget is the view:
// it hands its combos and fields in as a Form and shows what a Display holds.

#include "core/payloadrecords.h"

#include <QString>
#include <QStringList>

class ImuParameterForm {
public:
    // Positions of the values in the parameter record.
    enum Field {
        BaudRate = 0,
        GyroBiasAuto = 1,
        GyroBiasX = 2,
        InstallAngleX = 5,
        UpdateRate = 8,
        StreamState = 9,
        FilterCode = 10,
        CanId = 11,
        CoordinateCode = 12,
    };

    // Every combo starts with "N/A": nothing chosen.
    static const QString kNotChosen;
    static const QString kCustom;

    static QStringList streamStateEntries();
    static QStringList baudEntries();
    static QStringList updateRateEntries();
    static QStringList filterEntries();
    static QStringList gyroBiasEntries();

    // What a combo holds: the chosen entry, how many entries there are, and the current text
    // (typed digits when the "Custom" entry is chosen and the combo is editable).
    struct Choice {
        int index = 0;
        int count = 0;
        QString text;

        bool notChosen() const { return index <= 0; }
        bool custom() const { return count > 0 && index == count - 1; }
    };

    struct Form {
        Choice streamState;
        Choice baud;
        Choice gyroBias;
        Choice updateRate;
        Choice accelFilter;
        Choice gyroFilter;
        QString gyroBiasValues[3];
        QString installAngles[3];
        QString canId;
        quint32 coordinateCode = 0;
    };

    // The warning that refuses this form for writing; empty when it may be written.
    static QString refusal(const Form& form);
    // The record a write sends.
    static ImuParamData record(const Form& form);

    // A combo's list and the entry to select; -1 selects nothing.
    struct ComboShown {
        QStringList entries;
        int index = -1;
    };

    struct Display {
        int streamStateIndex = 0;
        ComboShown baud;
        ComboShown updateRate;
        int accelFilterIndex = -1;
        int gyroFilterIndex = -1;
        int gyroBiasIndex = -1;
        QString gyroBiasValues[3];
        QString installAngles[3];
        QString coordinate;
        QString canId;
        quint32 coordinateCode = 0;
    };

    // How a received record is shown. The current baud and update-rate lists are searched
    // first: a value they lack gets an entry of its own, just before "Custom".
    static Display display(const ImuParamData& record, const QStringList& currentBaudEntries,
                           const QStringList& currentUpdateRateEntries);

    // A number as the page shows it: general format, up to 6 significant digits.
    static QString shownNumber(float value);

    // Clicks on read and on write closer than 500 ms to the previous one of their kind are
    // ignored, wherever the page is.
    static bool acceptReadClick(qint64 nowMs);
    static bool acceptWriteClick(qint64 nowMs);
};
