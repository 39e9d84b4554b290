#include "protocol/frame_entry.h"

#include "device/device_map.h"

#include <cstdint>

namespace dvp {

int ReplyCharsPerElement(int deviceType)
{
    const DeviceRow *device = FindDevice(deviceType);
    return device ? device->replyChars : 0;
}

int ScaledCount(int count, int charsPerUnit)
{
    return int(uint32_t(count) * uint32_t(charsPerUnit));
}

ComFrame MakeReadEntry(const QByteArray &frame, const VarRequest &request, int dataLength)
{
    ComFrame entry{};
    entry.frame = frame;
    entry.sendLength = int(frame.size());
    entry.replyLength = int(uint32_t(dataLength) + kReadReplyOverhead);
    entry.dataOffset = kReadDataOffset;
    entry.dataLength = dataLength;
    entry.request = request;
    return entry;
}

ComFrame MakeWriteEntry(const QByteArray &frame, const VarRequest &request)
{
    ComFrame entry{};
    entry.frame = frame;
    entry.sendLength = int(frame.size());
    entry.replyLength = kWriteReplyLength;
    entry.request = request;
    return entry;
}

bool CrossesBoundary(int64_t start, int64_t units, int boundary)
{
    return start < boundary && start + units > boundary;
}

VarRequest RequestPart(const VarRequest &request, int start, int count)
{
    VarRequest part = request;
    part.start = start;
    part.count = count;
    return part;
}

FrameList JoinParts(const FrameList &lower, const FrameList &upper)
{
    if (lower.isEmpty() || upper.isEmpty())
        return {};
    return lower + upper;
}

} // namespace dvp
