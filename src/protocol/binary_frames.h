// The binary frame variant: the request's own fields in a 21-byte header,
// the value bytes of a write, one additive checksum byte.
#pragma once

#include "dvp_driver.h"

namespace dvp {

ComFrame EncodeBinaryRead(const VarRequest &request);
ComFrame EncodeBinaryWrite(const VarRequest &request);

} // namespace dvp
