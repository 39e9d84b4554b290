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
    return {
        MakeReadEntry(frame, part, ScaledCount(part.count, ReplyCharsPerElement(part.deviceType)))};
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

// The two split builders expect a range that crosses the device's boundary
// (D4095/D4096, M1535/M1536).
FrameList EncodeWordSplitRead(const VarRequest &request, int boundary)
{
    const int type = request.deviceType;
    const int first = int(boundary - int64_t(request.start));
    const int second = int(request.count - int64_t(first));
    const VarRequest lower = RequestPart(request, request.start, first);
    const VarRequest upper = RequestPart(request, boundary, second);
    return JoinParts(ReadFrameAt(ReadTarget(type, lower.start), first, lower),
                     ReadFrameAt(ReadTarget(type, upper.start), second, upper));
}

FrameList EncodeBitSplitRead(const VarRequest &request, int boundary)
{
    // Points on the wire; the request copies count whole groups of 8.
    const int type = request.deviceType;
    const int firstPoints = int(boundary - int64_t(request.start));
    const int secondPoints = int(int64_t(request.count) * kPointsPerGroup - firstPoints);
    const VarRequest lower = RequestPart(request, request.start, firstPoints / kPointsPerGroup);
    const VarRequest upper = RequestPart(request, boundary, secondPoints / kPointsPerGroup);
    return JoinParts(ReadFrameAt(ReadTarget(type, lower.start), firstPoints, lower),
                     ReadFrameAt(ReadTarget(type, upper.start), secondPoints, upper));
}

} // namespace

FrameList EncodeReadRequest(const VarRequest &request)
{
    const int boundary = UpperSegmentStart(request.deviceType);
    switch (ElementKindOf(request.deviceType)) {
    case ElementKind::Bit:
        if (boundary > 0
            && CrossesBoundary(request.start, int64_t(request.count) * kPointsPerGroup, boundary))
            return EncodeBitSplitRead(request, boundary);
        return EncodeBitRead(request);
    case ElementKind::Word:
    case ElementKind::DoubleWord:
        if (boundary > 0 && CrossesBoundary(request.start, request.count, boundary))
            return EncodeWordSplitRead(request, boundary);
        return EncodeWordRead(request);
    case ElementKind::None: break;
    }
    return {};
}

} // namespace dvp
