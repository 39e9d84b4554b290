#include "protocol/read_frames.h"

#include "device/device_map.h"
#include "protocol/ascii_frame.h"
#include "protocol/frame_entry.h"

#include <cstdint>

namespace dvp {

namespace {

constexpr int kPointsPerGroup = 8;

// One frame at `target` for the elements of `part`; no frame when the map
// knows no such device.
FrameList ReadFrameAt(const ProtocolTarget &target, int quantity, const VarRequest &part)
{
    if (target.function == kFunctionNone)
        return {};
    const RequestMessage message =
        MakeRequestMessage(part.station, target.function, target.address, quantity);
    const QByteArray frame = EncodeAsciiFrame(message.data(), int(message.size()));
    return {MakeReadEntry(frame, part,
                          ScaledCount(part.count, ReplyCharsPerElement(part.deviceType)))};
}

FrameList EncodeBitRead(const VarRequest &request)
{
    return ReadFrameAt(ReadTarget(request.deviceType, request.start),
                       ScaledCount(request.count, kPointsPerGroup), request);
}

// Word devices and 32-bit counters.
FrameList EncodeWordRead(const VarRequest &request)
{
    return ReadFrameAt(ReadTarget(request.deviceType, request.start), request.count, request);
}

// The two split builders expect a range that crosses the boundary.
FrameList EncodeDataRegisterSplitRead(const VarRequest &request)
{
    const int first = int(kDataRegisterBoundary - int64_t(request.start));
    const int second = int(request.count - int64_t(first));
    const VarRequest lower = RequestPart(request, request.start, first);
    const VarRequest upper = RequestPart(request, kDataRegisterBoundary, second);
    return JoinParts(ReadFrameAt(ReadTarget(DevD, lower.start), first, lower),
                     ReadFrameAt(ReadTarget(DevD, upper.start), second, upper));
}

FrameList EncodeRelaySplitRead(const VarRequest &request)
{
    // Points on the wire; the request copies count whole groups of 8.
    const int firstPoints = int(kRelayBoundary - int64_t(request.start));
    const int secondPoints = int(int64_t(request.count) * kPointsPerGroup - firstPoints);
    const VarRequest lower = RequestPart(request, request.start, firstPoints / kPointsPerGroup);
    const VarRequest upper =
        RequestPart(request, kRelayBoundary, secondPoints / kPointsPerGroup);
    return JoinParts(ReadFrameAt(ReadTarget(DevM, lower.start), firstPoints, lower),
                     ReadFrameAt(ReadTarget(DevM, upper.start), secondPoints, upper));
}

} // namespace

FrameList EncodeReadRequest(const VarRequest &request)
{
    switch (ElementKindOf(request.deviceType)) {
    case ElementKind::Bit:
        if (request.deviceType == DevM
            && CrossesBoundary(request.start, int64_t(request.count) * kPointsPerGroup,
                               kRelayBoundary))
            return EncodeRelaySplitRead(request);
        return EncodeBitRead(request);
    case ElementKind::Word:
    case ElementKind::DoubleWord:
        if (request.deviceType == DevD
            && CrossesBoundary(request.start, request.count, kDataRegisterBoundary))
            return EncodeDataRegisterSplitRead(request);
        return EncodeWordRead(request);
    case ElementKind::None:
        break;
    }
    return {};
}

} // namespace dvp
