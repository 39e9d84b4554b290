// The PLC's device map: what each device type holds and where it lives in
// the Modbus address space. Pure lookups, no state.
#pragma once

#include "dvp_driver.h"

namespace dvp {

enum class ElementKind { None, Bit, Word, DoubleWord };

// First offset of the upper protocol segment of the two split devices.
constexpr int kDataRegisterBoundary = 4096; // D4096 lives at 0x9000
constexpr int kRelayBoundary = 1536;        // M1536 lives at 0xB000

constexpr int kFunctionNone = 0;

struct ProtocolTarget {
    int function = kFunctionNone; // Modbus function code, kFunctionNone when none
    int address = 0;              // 16-bit protocol address
};

bool IsDeviceType(int deviceType);   // 0 to 9
ElementKind ElementKindOf(int deviceType);
bool IsBitDevice(int deviceType);    // 0 to 5
bool IsWordDevice(int deviceType);   // 6 to 8 (not DevCV32)
int ElementsHeld(int deviceType);    // size of the device's image; 0 for no device
// Elements the PLC has: those held, except that its 32-bit counters end at
// C255 while the image keeps room up to C311.
int ElementsOnPlc(int deviceType);

ProtocolTarget ReadTarget(int deviceType, int offset);
ProtocolTarget WriteTarget(int deviceType, int offset);

} // namespace dvp
