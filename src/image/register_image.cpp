#include "image/register_image.h"

namespace dvp {

namespace {

// The device's row when it is of `kind`, else null.
const DeviceRow *DeviceOfKind(int deviceType, ElementKind kind)
{
    const DeviceRow *device = FindDevice(deviceType);
    return device && device->kind == kind ? device : nullptr;
}

} // namespace

BitSpan BitsOf(RegisterImage &image, int deviceType)
{
    const DeviceRow *device = DeviceOfKind(deviceType, ElementKind::Bit);
    if (!device)
        return {};
    return {image.bits + FirstElementOfKind(deviceType) / 8, device->elementsHeld};
}

WordSpan WordsOf(RegisterImage &image, int deviceType)
{
    const DeviceRow *device = DeviceOfKind(deviceType, ElementKind::Word);
    if (!device)
        return {};
    return {image.words + FirstElementOfKind(deviceType), device->elementsHeld};
}

DoubleWordSpan DoubleWordsOf(RegisterImage &image, int deviceType)
{
    const DeviceRow *device = DeviceOfKind(deviceType, ElementKind::DoubleWord);
    if (!device)
        return {};
    return {image.doubleWords + FirstElementOfKind(deviceType), device->elementsHeld};
}

uint32_t StoredElement(const RegisterImage &image, int deviceType, int index)
{
    const DeviceRow *device = FindDevice(deviceType);
    if (!device || index < 0)
        return 0;
    const int first = FirstElementOfKind(deviceType);
    switch (device->kind) {
    case ElementKind::Bit:
        return index < device->elementsHeld / 8 ? image.bits[first / 8 + index] : 0;
    case ElementKind::Word: return index < device->elementsHeld ? image.words[first + index] : 0;
    case ElementKind::DoubleWord:
        return index < device->elementsHeld ? image.doubleWords[first + index] : 0;
    case ElementKind::None: break;
    }
    return 0;
}

} // namespace dvp
