// The single-station copy of PLC memory: the elements of every device, one
// array per element kind, each device's run where the device table puts it.
#pragma once

#include "device/device_table.h"

#include <cstdint>

namespace dvp {

struct BitSpan {
    uint8_t *data = nullptr; // point p at bit p % 8 of byte p / 8
    int points = 0;
};
struct WordSpan {
    uint16_t *data = nullptr;
    int count = 0;
};
struct DoubleWordSpan {
    uint32_t *data = nullptr;
    int count = 0;
};

struct RegisterImage {
    uint8_t bits[ElementsOfKind(ElementKind::Bit) / 8] = {};
    uint16_t words[ElementsOfKind(ElementKind::Word)] = {};
    uint32_t doubleWords[ElementsOfKind(ElementKind::DoubleWord)] = {};
};

// The device's run, found from its row (one of kDeviceTable, as FindDevice
// gives it) without another lookup; empty spans for a device of another
// element kind.
BitSpan BitsOf(RegisterImage &image, const DeviceRow &device);
WordSpan WordsOf(RegisterImage &image, const DeviceRow &device);
DoubleWordSpan DoubleWordsOf(RegisterImage &image, const DeviceRow &device);

// Element `index` of a device's run as stored: a byte of 8 points, a word or
// a 32-bit value; 0 outside the run. For tests and diagnostics.
uint32_t StoredElement(const RegisterImage &image, int deviceType, int index);

} // namespace dvp
