// The frames of a request in the variant the settings select: Modbus ASCII,
// or the one frame of the binary variant.
#pragma once

#include "device/device_map.h"
#include "protocol/frame_entry.h"
#include "protocol/frame_variant.h"

namespace dvp {

struct RequestFrames {
    FrameList frames;
    // The function code every reply to them must carry; binary frames name
    // none, so their replies cannot be held to one.
    int replyFunction = kFunctionNone;
};

RequestFrames EncodeReadFrames(const VarRequest &request, FrameVariant variant);
RequestFrames EncodeWriteFrames(const VarRequest &request, FrameVariant variant);

} // namespace dvp
