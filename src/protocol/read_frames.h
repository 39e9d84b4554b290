// Modbus ASCII read frames. Each builder returns the frames of one request;
// the driver appends them to its queue and sets the job frame counters.
#pragma once

#include "protocol/frame_entry.h"

namespace dvp {

// No frame for a device type the device table lacks; two frames, lower segment first,
// for a D or M range that crosses its segment boundary.
FrameList EncodeReadRequest(const VarRequest &request);

} // namespace dvp
