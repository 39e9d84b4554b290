// The frames of a request in the variant the settings select: Modbus ASCII,
// or the one frame of the binary variant.
#pragma once

#include "protocol/frame_entry.h"

namespace dvp {

FrameList EncodeReadFrames(const VarRequest &request, bool ascii);
FrameList EncodeWriteFrames(const VarRequest &request, bool ascii);

} // namespace dvp
