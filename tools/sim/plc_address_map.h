// Where the PLC's devices lie in the Modbus address space, seen from the PLC.
#pragma once

#include "tools/sim/plc_memory.h"

#include <optional>

namespace dvpsim {

// The address spaces a Modbus function works in: coils (0x01 0x05 0x0F),
// discrete inputs (0x02) and holding registers (0x03 0x06 0x10).
enum class Space { Coils, Inputs, Registers };

struct DeviceSpan {
    Area area;
    int firstIndex; // element index in the area of the first address
};

// The device holding `count` consecutive elements from `address` in that
// space, or nothing when the range leaves one device or names none. For the
// 32-bit counters an element is one counter (one address).
std::optional<DeviceSpan> FindDeviceSpan(Space space, int address, int count);

} // namespace dvpsim
