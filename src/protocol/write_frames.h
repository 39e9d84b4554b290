// Modbus ASCII write frames: Write Single Coil per bit point, Write Multiple
// Registers for words and 32-bit counters.
#pragma once

#include "protocol/frame_entry.h"

namespace dvp {

// No frame for DevX, for a device type the device table lacks, or for a register
// count the frame cannot carry (below 1, above 127). Value bytes the request
// lacks go out as zero.
FrameList EncodeWriteRequest(const VarRequest &request);

} // namespace dvp
