// The binary frame variant: the request's own fields in a 21-byte header,
// the value bytes of a write, one additive checksum byte. Nothing is checked:
// fields wider than their frame field lose their high bits.
#pragma once

#include "dvp_driver.h"

namespace dvp {

ComFrame EncodeBinaryRead(const VarRequest &request);
ComFrame EncodeBinaryWrite(const VarRequest &request);

} // namespace dvp
