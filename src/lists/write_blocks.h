// SetRegisterData in write mode 2: one write request per bit point, word
// writes cut into blocks a single Write Multiple Registers frame can carry.
#pragma once

#include "device/range_check.h"
#include "lists/request_lists.h"

namespace dvp {

// `base` carries every field but start, count and valueBytes. Word blocks
// hold min(maxBlockLength, kMaxWriteRegisters) words; a DevCV32 write is
// cut on value boundaries (whole 2-word values, at least one a block, an odd
// last word left out). Returns no request for DevX, a type outside 1 to 9, a
// count below 1, or a DevCV32 write of less than one value. Missing value
// bytes are sent as zeros.
RequestList CutWriteIntoRequests(const VarRequest &base, int offset, const QByteArray &values,
                                 int count, int maxBlockLength);

} // namespace dvp
