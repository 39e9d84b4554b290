#include "tools/sim/line_pacing.h"

#include <cstdint>

namespace dvpsim {

namespace {

constexpr int kBitsPerCharacter = 10;

} // namespace

int ReplyDelayMs(int fixedDelayMs, int lineRateBaud, int requestLength, int replyLength)
{
    if (lineRateBaud <= 0)
        return fixedDelayMs;
    const int64_t bits = int64_t(requestLength + replyLength) * kBitsPerCharacter;
    return fixedDelayMs + int((bits * 1000 + lineRateBaud - 1) / lineRateBaud);
}

} // namespace dvpsim
