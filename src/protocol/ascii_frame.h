// The Modbus ASCII envelope: ":" + hex of the message bytes + LRC + CR LF.
#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

namespace dvp {

QByteArray EncodeAsciiFrame(const uint8_t *message, int length);
QByteArray EncodeAsciiFrame(const QByteArray &message);

// Station (low 8 bits), function code and two 16-bit fields, high byte first:
// the six bytes that open every request message.
using RequestMessage = std::array<uint8_t, 6>;
RequestMessage MakeRequestMessage(int station, int function, int address, int field);

} // namespace dvp
