// Values as the driver's value bytes carry them (1 byte per point, 2 bytes
// per word and 4 per 32-bit counter, least significant byte first) and as
// the user writes and reads them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace dvphost {

struct ValueStyle {
    bool hex = false;    // bit pattern in hex, 0x04D2
    bool isSigned = false; // two's complement: 65535 reads as -1
};

// One value per element; bit values as 1 for on and 0 for off.
QByteArray EncodeValues(int deviceType, const QVector<qint64> &values);
// count elements out of bytes; missing bytes read as 0.
QVector<qint64> DecodeValues(int deviceType, const QByteArray &bytes, int count, bool isSigned);

// Decimal, negative or 0x-hex text, checked against the element's width.
bool ParseValue(int deviceType, const QString &text, qint64 &value, QString &error);

QString FormatValue(int deviceType, qint64 value, const ValueStyle &style);

} // namespace dvphost
