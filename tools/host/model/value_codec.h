// Values as the driver's value bytes carry them (1 byte per point, 2 bytes
// per word and 4 per 32-bit counter, least significant byte first) and as
// the user writes and reads them. In between, each element is its bit
// pattern: 0 or 1 for a point, the register's 16 bits, or 32 bits for a
// 32-bit counter or a pair of registers.
#pragma once

#include "tools/host/model/plc_variable.h"
#include "tools/host/model/value_type.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QVector>

namespace dvphost {

struct ValueStyle {
    bool hex = false;      // untyped words and counters as their bit pattern, 0x04D2
    bool isSigned = false; // untyped words and counters in two's complement: 65535 reads as -1
    WordOrder wordOrder = WordOrder::LowFirst; // of the pair types
};

// One pattern per element.
QByteArray EncodeValues(const Variable &variable, const QVector<qint64> &patterns, WordOrder order);
// variable.count patterns out of bytes; missing bytes read as 0, any
// non-zero point as on.
QVector<qint64> DecodeValues(const Variable &variable, const QByteArray &bytes, WordOrder order);

// Text as the variable's type takes it (decimal, negative or 0x hex; a
// decimal fraction for f32) to its pattern, or a sentence why it does not fit.
bool ParseValue(const Variable &variable, const QString &text, qint64 &pattern, QString &error);

QString FormatValue(const Variable &variable, qint64 pattern, const ValueStyle &style);
// The value as a JSON number: signed, unsigned or a float as FormatValue shows it.
QJsonValue ValueJson(const Variable &variable, qint64 pattern, const ValueStyle &style);

} // namespace dvphost
