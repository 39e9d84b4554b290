// The simulated PLC's protocol side: one request frame in, the PLC's reply
// out. Pure: no sockets, no timing, no randomness.
#pragma once

#include "tools/sim/plc_memory.h"

#include <QByteArray>
#include <QMap>

namespace dvpsim {

// The stations on one line.
using PlcLine = QMap<int, PlcMemory>;

// One complete request: a Modbus ASCII frame from ":" to LF, or a frame of the
// binary variant (first byte: its length). Returns the reply, or an empty
// array when the PLC stays silent (bad checksum, other station, broadcast).
QByteArray Answer(PlcLine &line, const QByteArray &request);

// The exception reply with `code` that the addressed station would give
// instead of executing the request; empty wherever Answer stays silent.
QByteArray AnswerWithException(const PlcLine &line, const QByteArray &request, int code);

} // namespace dvpsim
