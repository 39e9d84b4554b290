// A device type code that names no device: one past the highest the
// driver's table knows, so that it stays unknown as devices are added.
#pragma once

#include "src/device/device_table.h"

constexpr int HighestDeviceType()
{
    int highest = 0;
    for (const dvp::DeviceRow &row : dvp::kDeviceTable)
        highest = row.deviceType > highest ? row.deviceType : highest;
    return highest;
}

inline constexpr int kNoDevice = HighestDeviceType() + 1;
