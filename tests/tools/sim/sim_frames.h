// Request frames for the simulator's tests, built independently of it.
#pragma once

#include <QByteArray>

namespace dvpsim::test {

inline QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// A Modbus ASCII frame around the message bytes given in hex.
inline QByteArray Ascii(const char *messageHex)
{
    const QByteArray message = Hex(messageHex);
    int sum = 0;
    for (char c : message)
        sum += uint8_t(c);
    QByteArray frame = ":" + message.toHex().toUpper();
    frame += QByteArray(1, char(-sum & 0xFF)).toHex().toUpper();
    return frame + "\r\n";
}

// A frame of the binary variant: 21-byte header, values, additive checksum.
inline QByteArray Binary(int accessKind, int station, int deviceType, int start, int count,
                         const QByteArray &values = {})
{
    QByteArray frame(21, '\0');
    frame[0] = char((22 + int(values.size())) & 0xFF);
    frame[2] = char(accessKind);
    frame[4] = char(station);
    frame[5] = char(deviceType >> 8);
    frame[6] = char(deviceType);
    for (int i = 0; i < 4; ++i)
        frame[7 + i] = char(start >> (24 - 8 * i));
    frame[11] = char(count >> 8);
    frame[12] = char(count);
    frame += values;
    int sum = 0;
    for (char c : frame)
        sum += uint8_t(c);
    return frame + char(sum & 0xFF);
}

} // namespace dvpsim::test
