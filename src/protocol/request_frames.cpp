#include "protocol/request_frames.h"

#include "protocol/binary_frames.h"
#include "protocol/read_frames.h"
#include "protocol/write_frames.h"

namespace dvp {

RequestFrames EncodeReadFrames(const VarRequest &request, FrameVariant variant)
{
    switch (variant) {
    case FrameVariant::Ascii:
        return {EncodeReadRequest(request), ReadTarget(request.deviceType, request.start).function};
    case FrameVariant::Binary: return {FrameList{EncodeBinaryRead(request)}, kFunctionNone};
    }
    return {};
}

RequestFrames EncodeWriteFrames(const VarRequest &request, FrameVariant variant)
{
    switch (variant) {
    case FrameVariant::Ascii:
        return {EncodeWriteRequest(request),
                WriteTarget(request.deviceType, request.start).function};
    case FrameVariant::Binary: return {FrameList{EncodeBinaryWrite(request)}, kFunctionNone};
    }
    return {};
}

} // namespace dvp
