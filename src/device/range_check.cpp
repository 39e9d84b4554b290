#include "device/range_check.h"

#include "device/device_map.h"

#include <algorithm>

namespace dvp {

namespace {

bool InRange(int deviceType, qint64 offset, qint64 count)
{
    return IsDeviceType(deviceType) && offset >= 0 && count >= 0
        && offset + count <= ElementsHeld(deviceType);
}

} // namespace

bool ElementsInRange(int deviceType, int offset, int count)
{
    return InRange(deviceType, offset, count);
}

bool ReadRequestInRange(const VarRequest &request)
{
    const qint64 points = IsBitDevice(request.deviceType) ? qint64(request.count) * 8
                                                          : qint64(request.count);
    return InRange(request.deviceType, request.start, points);
}

bool WriteRequestInRange(const VarRequest &request)
{
    const int type = request.deviceType;
    if (type == DevX || !IsDeviceType(type))
        return false;
    if (IsBitDevice(type)) // the frame writes the start point whatever the count
        return request.count >= 0 && InRange(type, request.start, std::max(request.count, 1));
    if (request.count < 1 || request.count > kMaxRegistersPerWrite)
        return false;
    // DevCV32 counts 16-bit words; an odd last word still lands in a counter.
    const qint64 elements = type == DevCV32 ? (qint64(request.count) + 1) / 2 : request.count;
    return InRange(type, request.start, elements);
}

} // namespace dvp
