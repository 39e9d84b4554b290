#include "device/device_map.h"

#include <cstdint>

namespace dvp {

namespace {

// Addresses are 16 bits on the wire: an offset outside its device wraps
// there instead of overflowing.
int At(int base, int offset)
{
    return int((uint32_t(base) + uint32_t(offset)) & 0xFFFFu);
}

// Protocol address of an offset; the same for reading and writing.
ProtocolTarget TargetAt(const DeviceRow &device, int function, int offset)
{
    if (function == kFunctionNone)
        return {};
    const bool upper = device.upperStart > 0 && offset >= device.upperStart;
    return {function, At(upper ? device.upperBase : device.base, offset)};
}

} // namespace

bool IsDeviceType(int deviceType)
{
    return FindDevice(deviceType) != nullptr;
}

ElementKind ElementKindOf(int deviceType)
{
    const DeviceRow *device = FindDevice(deviceType);
    return device ? device->kind : ElementKind::None;
}

bool IsBitDevice(int deviceType)
{
    return ElementKindOf(deviceType) == ElementKind::Bit;
}

bool IsWritable(int deviceType)
{
    const DeviceRow *device = FindDevice(deviceType);
    return device && device->writeFunction != kFunctionNone;
}

int ElementsHeld(int deviceType)
{
    const DeviceRow *device = FindDevice(deviceType);
    return device ? device->elementsHeld : 0;
}

int ElementsOnPlc(int deviceType)
{
    const DeviceRow *device = FindDevice(deviceType);
    return device ? device->elementsOnPlc : 0;
}

int ElementsOfHostCount(int deviceType, int count)
{
    return ElementKindOf(deviceType) == ElementKind::DoubleWord ? count / 2 : count;
}

int UpperSegmentStart(int deviceType)
{
    const DeviceRow *device = FindDevice(deviceType);
    return device ? device->upperStart : 0;
}

ProtocolTarget ReadTarget(int deviceType, int offset)
{
    const DeviceRow *device = FindDevice(deviceType);
    return device ? TargetAt(*device, device->readFunction, offset) : ProtocolTarget{};
}

ProtocolTarget WriteTarget(int deviceType, int offset)
{
    const DeviceRow *device = FindDevice(deviceType);
    return device ? TargetAt(*device, device->writeFunction, offset) : ProtocolTarget{};
}

} // namespace dvp
