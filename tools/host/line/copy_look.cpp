#include "tools/host/line/copy_look.h"

#include <algorithm>

namespace dvphost {

namespace {

// A station answers this many times as slowly as it has been seen to.
constexpr qint64 kResponseMargin = 2;
// The clock counts whole milliseconds: a response seen as 0 may be nearly
// one.
constexpr qint64 kClockSlackUs = 1000;
// A reply is judged late only past what a loaded host takes to read it:
// a frame taken for a copy costs a resend.
constexpr qint64 kSchedulingSlackMs = 20;

} // namespace

qint64 ResponseUs(qint64 sentAtMs, qint64 endMs, int characters, const LineRate &rate)
{
    return std::max<qint64>(0, (endMs - sentAtMs) * 1000 - WireTimeUs(characters, rate));
}

qint64 ReplyDueByMs(qint64 sentAtMs, int characters, const LineRate &rate, qint64 slowestResponseUs)
{
    if (slowestResponseUs < 0)
        return -1;
    const qint64 responseUs = std::max(kClockSlackUs, kResponseMargin * slowestResponseUs);
    return sentAtMs + kSchedulingSlackMs + (WireTimeUs(characters, rate) + responseUs + 999) / 1000;
}

qint64 CopyLookEndMs(const CopyLook &look)
{
    const qint64 latestMs = look.frameAtMs + kCopyFollowMs;
    if (look.slowestResponseUs < 0)
        return latestMs;
    const qint64 responseUs = std::max(kClockSlackUs, kResponseMargin * look.slowestResponseUs);
    // Without a rate, when the frame began is not known: a reply held back
    // behind it comes within the station's response of its end.
    if (look.rate.baud <= 0)
        return std::min(latestMs, look.frameAtMs + (responseUs + 999) / 1000);
    const qint64 firstCharacterUs =
        WireTimeUs(look.requestCharacters, look.rate) + responseUs + WireTimeUs(1, look.rate);
    return std::min(latestMs, look.sentAtMs + (firstCharacterUs + 999) / 1000);
}

} // namespace dvphost
