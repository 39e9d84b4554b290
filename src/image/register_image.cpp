#include "image/register_image.h"

namespace dvp {

namespace {

bool IsOfKind(int deviceType, ElementKind kind)
{
    const DeviceRow *device = FindDevice(deviceType);
    return device && device->kind == kind;
}

} // namespace

BitSpan BitsOf(RegisterImage &image, int deviceType)
{
    if (!IsOfKind(deviceType, ElementKind::Bit))
        return {};
    return {image.bits + FirstElementOfKind(deviceType) / 8, FindDevice(deviceType)->elementsHeld};
}

WordSpan WordsOf(RegisterImage &image, int deviceType)
{
    if (!IsOfKind(deviceType, ElementKind::Word))
        return {};
    return {image.words + FirstElementOfKind(deviceType), FindDevice(deviceType)->elementsHeld};
}

DoubleWordSpan DoubleWordsOf(RegisterImage &image, int deviceType)
{
    if (!IsOfKind(deviceType, ElementKind::DoubleWord))
        return {};
    return {image.doubleWords + FirstElementOfKind(deviceType),
            FindDevice(deviceType)->elementsHeld};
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
