// The single-station copy of PLC memory: one fixed array per device type.
#pragma once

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
    uint8_t x[32] = {};
    uint8_t y[32] = {};
    uint8_t m[512] = {};
    uint8_t s[128] = {};
    uint8_t t[32] = {};
    uint8_t c[32] = {};
    uint16_t d[10000] = {};
    uint16_t tv[256] = {};
    uint16_t cv[200] = {};
    uint32_t cv32[112] = {};
};

// Empty spans for device types of another element kind.
BitSpan BitsOf(RegisterImage &image, int deviceType);
WordSpan WordsOf(RegisterImage &image, int deviceType);
DoubleWordSpan DoubleWordsOf(RegisterImage &image, int deviceType);

} // namespace dvp
