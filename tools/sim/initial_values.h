// Start values given on the command line as VAR=VALUE, e.g. D100=5, X17=1
// (octal), CV200=100000, or 2:D100=5 for station 2 alone.
#pragma once

#include "tools/sim/plc_answer.h"

#include <QList>
#include <QString>

namespace dvpsim {

constexpr int kEveryStation = 0;

struct InitialValue {
    int station = kEveryStation;
    Area area = Area::D;
    int index = 0;
    uint32_t value = 0;
};

// False with the reason when the text names no device element or the value
// does not fit it: "X8": X numbers are octal, X0 to X377.
bool ParseInitialValue(const QString &text, InitialValue &value, QString &reason);

// The --set option's help, naming every device's elements.
QString InitialValueHelp();

void ApplyInitialValues(PlcLine &line, const QList<InitialValue> &values);

} // namespace dvpsim
