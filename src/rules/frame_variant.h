// The two encodings of a job's frames. The host's record selects one with an
// int; the driver object turns it into this type where it reads the record,
// and everything past that point handles each kind by name.
#pragma once

#include <cstdint>

namespace dvp {

enum class FrameVariant {
    Ascii,  // Modbus ASCII
    Binary, // the request's own fields and an additive checksum
};

// 0 selects Modbus ASCII, any other value the binary variant.
constexpr FrameVariant FrameVariantOf(int32_t recordValue)
{
    return recordValue == 0 ? FrameVariant::Ascii : FrameVariant::Binary;
}

} // namespace dvp
