// The Modbus ASCII envelope as the PLC reads and writes it.
#pragma once

#include <QByteArray>

#include <optional>

namespace dvpsim {

// The upper-case digit of the low four bits.
char HexDigit(int nibble);
// The value of a digit of either case, or -1.
int HexDigitValue(char c);

// ":" followed by a hex digit: how an ASCII frame is told from a binary one.
bool StartsAsciiFrame(const QByteArray &bytes);

// The message bytes (station, function, fields) of a frame ":" hex LRC CR LF,
// or nothing when the frame is malformed or its LRC does not match.
std::optional<QByteArray> DecodeAsciiFrame(const QByteArray &frame);

// The frame ":" hex LRC CR LF around the message bytes, upper-case digits.
QByteArray EncodeAsciiFrame(const QByteArray &message);

} // namespace dvpsim
