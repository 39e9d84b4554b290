// Frames of the binary variant: the request's own fields in a 21-byte
// header, the value bytes of a write, one additive checksum byte. The PLC
// answers them with Modbus ASCII style replies.
#pragma once

#include "tools/sim/plc_memory.h"

#include <QByteArray>

#include <optional>

namespace dvpsim {

struct BinaryRequest {
    int accessKind = 0; // 0 read, 1 write
    int station = 0;
    int deviceType = 0;
    int start = 0;
    int count = 0;
    QByteArray values; // write only, low byte first within each value
};

// Header bytes needed before BinaryFrameLength can tell a frame's length.
constexpr int kBinaryLengthProbe = 13;

// The length of the binary frame at the start of `bytes` (at least
// kBinaryLengthProbe of them), or 0 when they cannot start one.
int BinaryFrameLength(const QByteArray &bytes);

// The request of a complete frame, or nothing when its length or checksum
// is wrong.
std::optional<BinaryRequest> DecodeBinaryFrame(const QByteArray &frame);

// The reply message (station excluded: function, fields) to the request,
// or an exception message; a write changes the memory.
QByteArray ExecuteBinary(PlcMemory &memory, const BinaryRequest &request);

// The function code the reply to the request carries.
int BinaryReplyFunction(const BinaryRequest &request);

} // namespace dvpsim
