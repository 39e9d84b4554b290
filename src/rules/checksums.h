// Checksums and hex digits of the frame builders and reply decoders. The
// digit routines run for every character of every frame and reply, so they
// are inline.
#pragma once

#include <array>
#include <cstddef>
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
inline char NibbleToHex(int value)
{
    return "0123456789ABCDEF"[value & 0x0F];
}

namespace detail {

constexpr int HexDigitValue(int character)
{
    if (character < 0x30 || character == 0x40)
        return 0;
    if (character <= 0x3F)
        return character - 0x30;
    return character - 55;
}

constexpr std::array<uint8_t, 256> HexDigitValues()
{
    std::array<uint8_t, 256> values{};
    for (int c = 0; c < 256; ++c)
        values[std::size_t(c)] = uint8_t(HexDigitValue(c));
    return values;
}

inline constexpr std::array<uint8_t, 256> kHexDigitValues = HexDigitValues();

} // namespace detail

// Not masked: lower-case digits give 42 to 47.
inline int HexToNibble(int character)
{
    return character >= 0 && character < 256 ? detail::kHexDigitValues[std::size_t(character)]
                                             : detail::HexDigitValue(character);
}

} // namespace dvp
