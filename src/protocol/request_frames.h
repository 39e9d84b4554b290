// The frames of a request in the variant the settings select: Modbus ASCII,
// or the one frame of the binary variant (none for a read of 32-bit
// counters, which its replies carry only half of).
#pragma once

#include "device/device_map.h"
#include "protocol/frame_entry.h"
#include "rules/frame_variant.h"

namespace dvp {

FrameList EncodeReadFrames(const VarRequest &request, FrameVariant variant);
FrameList EncodeWriteFrames(const VarRequest &request, FrameVariant variant);

} // namespace dvp
