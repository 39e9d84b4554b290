#include "protocol/write_frames.h"

#include "device/device_map.h"
#include "protocol/ascii_frame.h"
#include "protocol/frame_entry.h"

#include <cstdint>
#include <vector>

namespace dvp {

namespace {

// The byte count field holds 2 bytes per register in 8 bits.
constexpr int kMaxRegistersInByteCount = 127;
constexpr int kCoilOn = 0xFF00;
constexpr int kCoilOff = 0x0000;

uint8_t ValueByte(const QByteArray &values, int64_t index)
{
    return index >= 0 && index < values.size() ? uint8_t(values.at(int(index))) : 0;
}

// Registers [firstWord, firstWord + quantity) of the request's values at
// `target`; no frame when the map knows no target or the count does not fit.
FrameList RegisterWriteAt(const ProtocolTarget &target, const VarRequest &request, int firstWord,
                          int quantity, const VarRequest &part)
{
    if (target.function == kFunctionNone || quantity < 1 || quantity > kMaxRegistersInByteCount)
        return {};
    const RequestMessage head =
        MakeRequestMessage(request.station, target.function, target.address, quantity);
    std::vector<uint8_t> message(head.begin(), head.end());
    message.reserve(head.size() + 1 + 2 * size_t(quantity));
    message.push_back(uint8_t(2 * quantity));
    for (int i = 0; i < quantity; ++i) {
        const int64_t low = 2 * (int64_t(firstWord) + i);
        message.push_back(ValueByte(request.valueBytes, low + 1));
        message.push_back(ValueByte(request.valueBytes, low));
    }
    return {MakeWriteEntry(EncodeAsciiFrame(message.data(), int(message.size())), part)};
}

// DevD, DevTV, DevCV and DevCV32 (whose count is in 16-bit words).
FrameList EncodeWordWrite(const VarRequest &request)
{
    return RegisterWriteAt(WriteTarget(request.deviceType, request.start), request, 0,
                           request.count, request);
}

// A range that crosses the device's boundary (D4095/D4096); both request
// copies keep all values.
FrameList EncodeWordSplitWrite(const VarRequest &request, int boundary)
{
    const int type = request.deviceType;
    const int first = int(boundary - int64_t(request.start));
    const int second = int(request.count - int64_t(first));
    return JoinParts(RegisterWriteAt(WriteTarget(type, request.start), request, 0, first,
                                     RequestPart(request, request.start, first)),
                     RegisterWriteAt(WriteTarget(type, boundary), request, first, second,
                                     RequestPart(request, boundary, second)));
}

// One point; on only when the first value byte is 1.
FrameList EncodeBitWrite(const VarRequest &request)
{
    const ProtocolTarget target = WriteTarget(request.deviceType, request.start);
    if (target.function == kFunctionNone)
        return {};
    const int state = ValueByte(request.valueBytes, 0) == 1 ? kCoilOn : kCoilOff;
    const RequestMessage message =
        MakeRequestMessage(request.station, target.function, target.address, state);
    return {MakeWriteEntry(EncodeAsciiFrame(message.data(), int(message.size())), request)};
}

} // namespace

FrameList EncodeWriteRequest(const VarRequest &request)
{
    switch (ElementKindOf(request.deviceType)) {
    case ElementKind::Bit:
        // The map gives DevX no write target, so inputs get no frame.
        return EncodeBitWrite(request);
    case ElementKind::Word:
    case ElementKind::DoubleWord:
        if (const int boundary = UpperSegmentStart(request.deviceType);
            boundary > 0 && CrossesBoundary(request.start, request.count, boundary))
            return EncodeWordSplitWrite(request, boundary);
        return EncodeWordWrite(request);
    case ElementKind::None: break;
    }
    return {};
}

} // namespace dvp
