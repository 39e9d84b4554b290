// Door checks: a request whose elements are not all held by its device can
// never be encoded or stored, so it is refused before it enters a list.
#pragma once

#include "dvp_driver.h"

namespace dvp {

// Registers one Write Multiple Registers frame can carry.
constexpr int kMaxRegistersPerWrite = 123;

// Request in list form (bit devices: start in points, count in 8-point
// groups; words; DevCV32: counters).
bool ReadRequestInRange(const VarRequest &request);

// Write request (bit devices: count in points; words; DevCV32: count in
// 16-bit words, two per counter). DevX is never writable; a word write holds
// 1 to kMaxRegistersPerWrite words.
bool WriteRequestInRange(const VarRequest &request);

// Elements [offset, offset + count) of a device, count in the device's own
// elements (points, words, counters); a count of 0 is in range.
bool ElementsInRange(int deviceType, int offset, int count);

} // namespace dvp
