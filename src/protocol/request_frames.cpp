#include "protocol/request_frames.h"

#include "protocol/binary_frames.h"
#include "protocol/read_frames.h"
#include "protocol/write_frames.h"

namespace dvp {

FrameList EncodeReadFrames(const VarRequest &request, bool ascii)
{
    return ascii ? EncodeReadRequest(request) : FrameList{EncodeBinaryRead(request)};
}

FrameList EncodeWriteFrames(const VarRequest &request, bool ascii)
{
    return ascii ? EncodeWriteRequest(request) : FrameList{EncodeBinaryWrite(request)};
}

} // namespace dvp
