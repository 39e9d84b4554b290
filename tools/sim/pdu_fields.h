// Big-endian fields of request and reply messages, as both frame forms
// carry them; callers check the length first.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace dvpsim {

inline int ByteAt(const QByteArray &bytes, int at)
{
    return uint8_t(bytes.at(at));
}

inline int WordAt(const QByteArray &bytes, int at)
{
    return (ByteAt(bytes, at) << 8) | ByteAt(bytes, at + 1);
}

inline void AppendWord(QByteArray &out, uint32_t value)
{
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
}

} // namespace dvpsim
