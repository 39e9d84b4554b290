// Modbus TCP's 16-bit fields: high byte first.
#pragma once

#include <QByteArray>

namespace dvphost {

inline int BigEndianWord(const QByteArray &bytes, int at)
{
    return (quint8(bytes[at]) << 8) | quint8(bytes[at + 1]);
}

inline void AppendBigEndianWord(QByteArray &bytes, int value)
{
    bytes.append(char((value >> 8) & 0xFF));
    bytes.append(char(value & 0xFF));
}

} // namespace dvphost
