#include "protocol/request_frames.h"

#include "protocol/binary_frames.h"
#include "protocol/read_frames.h"
#include "protocol/write_frames.h"

namespace dvp {

FrameList EncodeReadFrames(const VarRequest &request, FrameVariant variant)
{
    switch (variant) {
    case FrameVariant::Ascii: return EncodeReadRequest(request);
    case FrameVariant::Binary: return {EncodeBinaryRead(request)};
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
