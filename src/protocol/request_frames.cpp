#include "protocol/request_frames.h"

#include "protocol/binary_frames.h"
#include "protocol/read_frames.h"
#include "protocol/write_frames.h"

namespace dvp {

RequestFrames EncodeReadFrames(const VarRequest &request, bool ascii)
{
    if (!ascii)
        return {FrameList{EncodeBinaryRead(request)}, kFunctionNone};
    return {EncodeReadRequest(request), ReadTarget(request.deviceType, request.start).function};
}

RequestFrames EncodeWriteFrames(const VarRequest &request, bool ascii)
{
    if (!ascii)
        return {FrameList{EncodeBinaryWrite(request)}, kFunctionNone};
    return {EncodeWriteRequest(request), WriteTarget(request.deviceType, request.start).function};
}

} // namespace dvp
