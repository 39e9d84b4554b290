// The device type codes at the ends of the driver's table: the tests draw
// devices up to the last one, and name no device by the code after it, so
// that both move as devices are added.
#pragma once

#include "src/device/device_table.h"

constexpr int HighestDeviceType()
{
    int highest = 0;
    for (const dvp::DeviceRow &row : dvp::kDeviceTable)
        highest = row.deviceType > highest ? row.deviceType : highest;
    return highest;
}

inline constexpr int kLastDeviceType = HighestDeviceType();
inline constexpr int kNoDevice = kLastDeviceType + 1;
