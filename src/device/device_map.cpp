#include "device/device_map.h"

#include <cstdint>

namespace dvp {

namespace {

constexpr int kReadDiscreteInputs = 0x02;
constexpr int kReadCoils = 0x01;
constexpr int kReadHoldingRegisters = 0x03;
constexpr int kWriteSingleCoil = 0x05;
constexpr int kWriteMultipleRegisters = 0x10;

// Addresses are 16 bits on the wire: an offset outside its device wraps
// there instead of overflowing.
int At(int base, int offset)
{
    return int((uint32_t(base) + uint32_t(offset)) & 0xFFFFu);
}

// Protocol address of an offset; the same for reading and writing.
int ProtocolAddress(int deviceType, int offset)
{
    switch (deviceType) {
    case DevX: return At(0x0400, offset);
    case DevY: return At(0x0500, offset);
    case DevM: return offset < kRelayBoundary ? At(0x0800, offset) : At(0xAA00, offset);
    case DevS: return At(0x0000, offset);
    case DevT: return At(0x0600, offset);
    case DevC: return At(0x0E00, offset);
    case DevD: return offset < kDataRegisterBoundary ? At(0x1000, offset) : At(0x8000, offset);
    case DevTV: return At(0x0600, offset);
    case DevCV: return At(0x0E00, offset);
    // C200 continues the counter numbering of the 16-bit counters at 0x0E00.
    case DevCV32: return At(0x0EC8, offset);
    default: return 0;
    }
}

} // namespace

bool IsDeviceType(int deviceType)
{
    return deviceType >= DevX && deviceType <= DevCV32;
}

ElementKind ElementKindOf(int deviceType)
{
    if (IsBitDevice(deviceType))
        return ElementKind::Bit;
    if (IsWordDevice(deviceType))
        return ElementKind::Word;
    if (deviceType == DevCV32)
        return ElementKind::DoubleWord;
    return ElementKind::None;
}

bool IsBitDevice(int deviceType)
{
    return deviceType >= DevX && deviceType <= DevC;
}

bool IsWordDevice(int deviceType)
{
    return deviceType >= DevD && deviceType <= DevCV;
}

int ElementsHeld(int deviceType)
{
    switch (deviceType) {
    case DevX:
    case DevY:
    case DevT:
    case DevC:
    case DevTV: return 256;
    case DevM: return 4096;
    case DevS: return 1024;
    case DevD: return 10000;
    case DevCV: return 200;
    case DevCV32: return 112;
    default: return 0;
    }
}

int ElementsOnPlc(int deviceType)
{
    constexpr int kDoubleWordCountersOnPlc = 56; // C200 to C255
    return deviceType == DevCV32 ? kDoubleWordCountersOnPlc : ElementsHeld(deviceType);
}

ProtocolTarget ReadTarget(int deviceType, int offset)
{
    ProtocolTarget target;
    switch (ElementKindOf(deviceType)) {
    case ElementKind::Bit:
        target.function = deviceType == DevX ? kReadDiscreteInputs : kReadCoils;
        break;
    case ElementKind::Word:
    case ElementKind::DoubleWord: target.function = kReadHoldingRegisters; break;
    case ElementKind::None: return target;
    }
    target.address = ProtocolAddress(deviceType, offset);
    return target;
}

ProtocolTarget WriteTarget(int deviceType, int offset)
{
    ProtocolTarget target;
    switch (ElementKindOf(deviceType)) {
    case ElementKind::Bit:
        if (deviceType == DevX) // inputs are never written
            return target;
        target.function = kWriteSingleCoil;
        break;
    case ElementKind::Word:
    case ElementKind::DoubleWord: target.function = kWriteMultipleRegisters; break;
    case ElementKind::None: return target;
    }
    target.address = ProtocolAddress(deviceType, offset);
    return target;
}

} // namespace dvp
