#pragma once

// Registration of the value types that travel in queued signals and variants.

#include <QMap>
#include <QMetaType>

// The aliases and records every queued connection of the program relies on. Called once at
// start-up, before any worker thread exists.
void registerMetaTypes();

// The version record and the two parameter-table maps, registered on their first use; safe to
// call from any thread, any number of times.
void ensureLateMetaTypes();

using ParamTableMap = QMap<quint32, float>;
using SignedParamTableMap = QMap<qint32, float>;
