#include "tools/sim/line_pacing.h"

namespace dvpsim {

namespace {

constexpr qint64 kBitsPerCharacter = 10;
constexpr qint64 kMicrosecondsPerSecond = 1000000;

} // namespace

qint64 ReplyDelayUs(int fixedDelayMs, int lineRateBaud, int requestLength, int replyLength)
{
    const qint64 fixedUs = qint64(fixedDelayMs) * 1000;
    if (lineRateBaud <= 0)
        return fixedUs;
    const qint64 bits = qint64(requestLength + replyLength) * kBitsPerCharacter;
    return fixedUs + (bits * kMicrosecondsPerSecond + lineRateBaud - 1) / lineRateBaud;
}

} // namespace dvpsim
