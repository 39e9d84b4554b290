// The Modbus ASCII envelope: ":" + hex of the message bytes + LRC + CR LF.
#pragma once

#include <QByteArray>

namespace dvp {

QByteArray EncodeAsciiFrame(const QByteArray &message);

// Station (low 8 bits), function code and two 16-bit fields, high byte first:
// the six bytes that open every request message.
QByteArray MakeRequestMessage(int station, int function, int address, int field);

} // namespace dvp
