#include "image/register_image.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace dvp {

namespace {

constexpr size_t kRows = std::size(kDeviceTable);

// Where each row's run starts among the elements of its kind, by row.
constexpr std::array<int, kRows> FirstElements()
{
    std::array<int, kRows> first{};
    for (size_t i = 0; i < kRows; ++i)
        first[i] = FirstElementOfKind(kDeviceTable[i].deviceType);
    return first;
}
constexpr std::array<int, kRows> kFirstElements = FirstElements();

int FirstElementOf(const DeviceRow &device)
{
    return kFirstElements[size_t(&device - kDeviceTable)];
}

} // namespace

BitSpan BitsOf(RegisterImage &image, const DeviceRow &device)
{
    if (device.kind != ElementKind::Bit)
        return {};
    return {image.bits + FirstElementOf(device) / 8, device.elementsHeld};
}

WordSpan WordsOf(RegisterImage &image, const DeviceRow &device)
{
    if (device.kind != ElementKind::Word)
        return {};
    return {image.words + FirstElementOf(device), device.elementsHeld};
}

DoubleWordSpan DoubleWordsOf(RegisterImage &image, const DeviceRow &device)
{
    if (device.kind != ElementKind::DoubleWord)
        return {};
    return {image.doubleWords + FirstElementOf(device), device.elementsHeld};
}

uint32_t StoredElement(const RegisterImage &image, int deviceType, int index)
{
    const DeviceRow *device = FindDevice(deviceType);
    if (!device || index < 0)
        return 0;
    const int first = FirstElementOf(*device);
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
