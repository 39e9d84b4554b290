#include "protocol/request_frames.h"

#include "device/range_check.h"
#include "protocol/binary_frames.h"
#include "protocol/read_frames.h"
#include "protocol/write_frames.h"

namespace dvp {

FrameList EncodeReadFrames(const VarRequest &request, FrameVariant variant)
{
    switch (variant) {
    case FrameVariant::Ascii: return EncodeReadRequest(request);
    case FrameVariant::Binary:
        // A list filled in ASCII keeps its 32-bit counters when the host
        // switches: passed over, not stored half.
        if (!ReadableInBinaryVariant(request.deviceType))
            return {};
        return {EncodeBinaryRead(request)};
    }
    return {};
}

FrameList EncodeWriteFrames(const VarRequest &request, FrameVariant variant)
{
    switch (variant) {
    case FrameVariant::Ascii: return EncodeWriteRequest(request);
    case FrameVariant::Binary: return {EncodeBinaryWrite(request)};
    }
    return {};
}

} // namespace dvp
