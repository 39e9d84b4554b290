// Modbus ASCII write frames: Write Single Coil per bit point, Write Multiple
// Registers for words and 32-bit counters.
#pragma once

#include "protocol/read_frames.h"

namespace dvp {

// No frame for DevX, for a device type outside 0 to 9, or for a register
// count the frame cannot carry (below 1, above 127). Value bytes the request
// lacks go out as zero.
FrameList EncodeWriteRequest(const VarRequest &request);
// DevD, DevTV, DevCV and DevCV32 (whose count is in 16-bit words).
FrameList EncodeWordWrite(const VarRequest &request);
// A D range that crosses D4095/D4096; both request copies keep all values.
FrameList EncodeDataRegisterSplitWrite(const VarRequest &request);
// One point; on only when the first value byte is 1.
FrameList EncodeBitWrite(const VarRequest &request);

} // namespace dvp
