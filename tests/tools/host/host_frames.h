// Modbus frames and PDUs for the host's tests, built independently of the
// driver.
#pragma once

#include <QByteArray>

#include <initializer_list>

namespace dvphost::test {

// The bytes as written, for a PDU or an MBAP frame.
inline QByteArray Bytes(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int byte : bytes)
        out.append(char(byte));
    return out;
}

// A Modbus ASCII frame of the message bytes, its LRC added.
inline QByteArray Frame(std::initializer_list<int> bytes, const char *end = "\r\n")
{
    QByteArray message;
    int sum = 0;
    for (int byte : bytes) {
        message.append(char(byte));
        sum += byte;
    }
    message.append(char(-sum & 0xFF));
    return ':' + message.toHex().toUpper() + end;
}

} // namespace dvphost::test
