// The PLC's device map: what each device type holds and where it lives in
// the Modbus address space, looked up in the device table. Pure lookups, no
// state.
#pragma once

#include "device/device_table.h"

namespace dvp {

struct ProtocolTarget {
    int function = kFunctionNone; // Modbus function code, kFunctionNone when none
    int address = 0;              // 16-bit protocol address
};

bool IsDeviceType(int deviceType);
ElementKind ElementKindOf(int deviceType);
bool IsBitDevice(int deviceType);
bool IsWritable(int deviceType);
int ElementsHeld(int deviceType); // size of the device's image; 0 for no device
// Elements the PLC has: those held, except that its 32-bit counters end at
// C255 while the image keeps room up to C311.
int ElementsOnPlc(int deviceType);
// Elements a count as the host gives it names: the host counts 32-bit
// values in 16-bit words, two each.
int ElementsOfHostCount(int deviceType, int count);

// First offset of the device's upper protocol segment, which a frame may
// not cross; 0 for a device of one segment.
int UpperSegmentStart(int deviceType);

ProtocolTarget ReadTarget(int deviceType, int offset);
ProtocolTarget WriteTarget(int deviceType, int offset);

} // namespace dvp
