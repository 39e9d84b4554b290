#include "device/address_text.h"

#include "dvp_driver.h"

#include <QStringList>

#include <limits>

namespace dvp {

namespace {

constexpr int kNoOffset = -1;
constexpr int kFirstDoubleWordCounter = 200;

// The success flag is not wanted: a text that is no number names element 0.
int ReadNumber(const QString &text, int base)
{
    return text.toInt(nullptr, base);
}

int CounterOffset(const QString &addressText)
{
    const int number = ReadNumber(addressText, 10);
    return number < kFirstDoubleWordCounter ? kNoOffset : number - kFirstDoubleWordCounter;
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
    switch (deviceType) {
    case DevX:
    case DevY: return ReadNumber(addressText, 8);
    case DevCV32: return CounterOffset(addressText);
    default: return ReadNumber(addressText, 10);
    }
}

int ConvertHostAddressText(int deviceType, const QString &addressText)
{
    switch (deviceType) {
    case DevX:
    case DevY: return GroupBitOffset(addressText);
    default: return ConvertAddressText(deviceType, addressText);
    }
}

} // namespace dvp
