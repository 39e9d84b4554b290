// Checksums and hex digits of the frame builders and reply decoders.
#pragma once

#include <cstdint>

namespace dvp {

// Both sums take `length` as an unsigned 16-bit count; a null buffer sums to 0.
// Modbus LRC; an empty input or a sum whose low byte is 0 gives 256, which
// goes out as the digits "00".
int ComputeLrc(const uint8_t *bytes, int length);
// The LRC of bytes whose plain sum is `sum`.
int LrcOfSum(int sum);
// Plain sum of the bytes, untruncated.
int ComputeSum(const uint8_t *bytes, int length);
// Upper-case digit of the low four bits.
char NibbleToHex(int value);
// Not masked: lower-case digits give 42 to 47.
int HexToNibble(int character);

} // namespace dvp
