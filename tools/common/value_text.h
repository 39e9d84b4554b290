// Numbers as both tools read them from the command line, and the reasons
// both give when one does not suit: `"X8": X numbers are octal, X0 to X377`,
// `"70000" does not fit 16 bits (-32768 to 65535)`.
#pragma once

#include <QString>

namespace dvptools {

// Decimal, negative, or 0x hex.
bool ReadInteger(const QString &text, qint64 &value);

// text: the device element as written; range: "X0 to X377".
QString OctalRefusal(const QString &text, const QString &prefix, const QString &range);
// what: "16 bits", "i16"...
QString FitRefusal(const QString &text, const QString &what, qint64 lowest, qint64 highest);
QString PointRefusal(const QString &text);

} // namespace dvptools
