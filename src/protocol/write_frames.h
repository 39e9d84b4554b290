// Modbus ASCII write frames: Write Single Coil per bit point, Write Multiple
// Registers for words and 32-bit counters.
#pragma once

#include "protocol/read_frames.h"

namespace dvp {

FrameList EncodeWriteRequest(const VarRequest &request);
FrameList EncodeWordWrite(const VarRequest &request);
FrameList EncodeDataRegisterSplitWrite(const VarRequest &request);
FrameList EncodeBitWrite(const VarRequest &request);

} // namespace dvp
