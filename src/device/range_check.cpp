#include "device/range_check.h"

#include "device/device_map.h"

#include <algorithm>

namespace dvp {

namespace {

constexpr int kHighestFrameStation = 255;

bool Within(qint64 offset, qint64 count, int size)
{
    return offset >= 0 && count >= 0 && offset + count <= size;
}

// Elements a list-form request names: points for the bit devices.
qint64 ListElements(const VarRequest &request)
{
    return IsBitDevice(request.deviceType) ? qint64(request.count) * 8 : qint64(request.count);
}

} // namespace

int MaxReadUnits(int deviceType)
{
    switch (ElementKindOf(deviceType)) {
    case ElementKind::Bit: return kMaxReadPoints / 8;
    case ElementKind::Word: return kMaxReadRegisters;
    case ElementKind::DoubleWord: return kMaxReadCounters32;
    case ElementKind::None: break;
    }
    return 0;
}

bool IsFrameStation(int station)
{
    return station >= 0 && station <= kHighestFrameStation;
}

bool ReadableInBinaryVariant(int deviceType)
{
    return ElementKindOf(deviceType) != ElementKind::DoubleWord;
}

bool ReadableElements(int station, int deviceType, qint64 offset, qint64 count)
{
    return IsFrameStation(station) && !IsBroadcastStation(station) && IsDeviceType(deviceType)
        && count >= 1 && Within(offset, count, ElementsOnPlc(deviceType));
}

bool ReadRangeServable(const VarRequest &request)
{
    return request.accessKind == AccessRead
        && ReadableElements(request.station, request.deviceType, request.start,
                            ListElements(request));
}

bool ReadBlockServable(const VarRequest &request)
{
    return ReadRangeServable(request) && request.count <= MaxReadUnits(request.deviceType);
}

bool WriteRequestServable(const VarRequest &request)
{
    const int type = request.deviceType;
    if (request.accessKind != AccessWrite || !IsFrameStation(request.station) || !IsWritable(type))
        return false;
    if (IsBitDevice(type))
        return request.count == 1 && Within(request.start, 1, ElementsOnPlc(type))
            && BitValuesServable(request.valueBytes, 1);
    if (request.count < 1 || request.count > kMaxWriteRegisters)
        return false;
    const int elements = ElementsOfHostCount(type, request.count);
    return elements >= 1 && Within(request.start, elements, ElementsOnPlc(type));
}

bool BitValuesServable(const QByteArray &values, int points)
{
    const int given = std::min(points, int(values.size()));
    for (int i = 0; i < given; ++i) {
        if (values.at(i) != 0 && values.at(i) != 1)
            return false;
    }
    return true;
}

bool ElementsInRange(int deviceType, int offset, int count)
{
    return IsDeviceType(deviceType) && Within(offset, count, ElementsHeld(deviceType));
}

} // namespace dvp
