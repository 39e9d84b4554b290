// The Modbus ASCII envelope as the PLC reads and writes it.
#pragma once

#include <QByteArray>

#include <optional>

namespace dvpsim {

// ":" followed by a hex digit: how an ASCII frame is told from a binary one.
bool StartsAsciiFrame(const QByteArray &bytes);

// The message bytes (station, function, fields) of a frame ":" hex LRC CR LF,
// or nothing when the frame is malformed or its LRC does not match.
std::optional<QByteArray> DecodeAsciiFrame(const QByteArray &frame);

} // namespace dvpsim
