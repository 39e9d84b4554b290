#include "device/address_text.h"

#include "device/device_table.h"

#include <QStringList>

#include <limits>
#include <optional>

namespace dvp {

namespace {

constexpr int kNoOffset = -1;
constexpr int kOctal = 8;
constexpr int kPointsPerGroup = 8;

// A text that is wholly a number of the base (the blanks around it that the
// integer conversion skips aside). Anything else names no element: reading it
// as 0 would turn a mistyped tag into a write of the device's first element.
std::optional<int> ReadNumber(const QString &text, int base)
{
    bool ok = false;
    const int number = text.toInt(&ok, base);
    if (!ok)
        return std::nullopt;
    return number;
}

// Devices numbered from above 0 have no element below their first number.
int NumberOffset(const DeviceRow &device, const QString &addressText)
{
    const std::optional<int> number = ReadNumber(addressText, device.numberBase);
    if (!number)
        return kNoOffset;
    if (device.firstNumber == 0)
        return *number;
    return *number < device.firstNumber ? kNoOffset : *number - device.firstNumber;
}

// "group.bit", both decimal, the bit 0 to 7.
int GroupBitOffset(const QString &addressText)
{
    const QStringList parts = addressText.split(QLatin1Char('.'));
    if (parts.size() != 2)
        return kNoOffset;
    const std::optional<int> group = ReadNumber(parts.at(0), 10);
    const std::optional<int> bit = ReadNumber(parts.at(1), 10);
    if (!group || !bit || *bit < 0 || *bit >= kPointsPerGroup)
        return kNoOffset;
    const qint64 offset = qint64(*group) * kPointsPerGroup + *bit;
    // A group number too large for an offset names no point.
    if (offset > std::numeric_limits<int>::max() || offset < std::numeric_limits<int>::min())
        return kNoOffset;
    return int(offset);
}

} // namespace

int ConvertAddressText(int deviceType, const QString &addressText)
{
    const DeviceRow *device = FindDevice(deviceType);
    if (device)
        return NumberOffset(*device, addressText);
    return ReadNumber(addressText, 10).value_or(kNoOffset);
}

int ConvertHostAddressText(int deviceType, const QString &addressText)
{
    // The host's own tables write the octal-numbered inputs and outputs as
    // group and bit, and name only elements the image holds.
    const DeviceRow *device = FindDevice(deviceType);
    if (!device)
        return kNoOffset;
    const int offset = device->numberBase == kOctal ? GroupBitOffset(addressText)
                                                    : NumberOffset(*device, addressText);
    return offset >= 0 && offset < device->elementsHeld ? offset : kNoOffset;
}

} // namespace dvp
