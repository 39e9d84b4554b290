#include "device/address_text.h"

#include "device/device_table.h"

#include <QStringList>

#include <limits>

namespace dvp {

namespace {

constexpr int kNoOffset = -1;
constexpr int kOctal = 8;

// The success flag is not wanted: a text that is no number names element 0.
int ReadNumber(const QString &text, int base)
{
    return text.toInt(nullptr, base);
}

// Devices numbered from above 0 have no element below their first number.
int NumberOffset(const DeviceRow &device, const QString &addressText)
{
    const int number = ReadNumber(addressText, device.numberBase);
    if (device.firstNumber == 0)
        return number;
    return number < device.firstNumber ? kNoOffset : number - device.firstNumber;
}

// "group.bit", both decimal; the bit part is not limited to 0 to 7.
int GroupBitOffset(const QString &addressText)
{
    if (!addressText.contains(QLatin1Char('.')))
        return kNoOffset;
    const QStringList parts = addressText.split(QLatin1Char('.'));
    const qint64 offset = qint64(ReadNumber(parts.at(0), 10)) * 8 + ReadNumber(parts.at(1), 10);
    // A group number too large for an offset names no point.
    if (offset > std::numeric_limits<int>::max() || offset < std::numeric_limits<int>::min())
        return kNoOffset;
    return int(offset);
}

} // namespace

int ConvertAddressText(int deviceType, const QString &addressText)
{
    const DeviceRow *device = FindDevice(deviceType);
    return device ? NumberOffset(*device, addressText) : ReadNumber(addressText, 10);
}

int ConvertHostAddressText(int deviceType, const QString &addressText)
{
    // The host's own tables write the octal-numbered inputs and outputs as
    // group and bit.
    const DeviceRow *device = FindDevice(deviceType);
    if (device && device->numberBase == kOctal)
        return GroupBitOffset(addressText);
    return ConvertAddressText(deviceType, addressText);
}

} // namespace dvp
