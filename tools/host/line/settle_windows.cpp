#include "tools/host/line/settle_windows.h"

namespace dvphost {

bool SettleWindow::operator==(const SettleWindow &other) const
{
    return quietMs == other.quietMs && leastMs == other.leastMs && limitMs == other.limitMs;
}

int HoldMs(const LineWaits &waits, int wireMs)
{
    return waits.longestWaitMs + wireMs + kCopyGapMs;
}

SettleWindow SettleAfterFailure(const FailedTry &failed, const SentTry &sent,
                                const LineWaits &waits)
{
    SettleWindow window;
    // An exception is the PLC's whole answer: nothing more is to come. A
    // try resent next needs no more than a gap when what still comes of it
    // cannot pass for the resend's reply.
    const bool gapOnly = failed.exception || (failed.toldByContent && !failed.lastTry);
    window.quietMs = gapOnly ? kCopyGapMs : qMax(waits.settleMs, waits.stationWaitMs);
    // After a job's last try the line is quiet only once the slowest reply
    // would have come: the next job's request is another. Not after a probe,
    // which would make a dead station cost that much in every probe. A reply
    // told by what it carries may come in a later exchange, unless none is
    // sent to its station: then a late reply heard keeps it on scan.
    const bool lateReplyMatters = !failed.toldByContent || failed.takesOffScan;
    if (failed.lastTry && failed.missed && lateReplyMatters)
        window.leastMs = int(HoldMs(waits, sent.wireMs) - sent.sinceSendMs);
    window.limitMs = qMax(2 * window.quietMs + sent.wireMs, window.leastMs + window.quietMs);
    return window;
}

SettleWindow GuardAfterMissedTry(const SentTry &sent, const LineWaits &waits)
{
    SettleWindow window;
    window.quietMs = kCopyGapMs;
    window.leastMs = int(HoldMs(waits, sent.wireMs) - sent.sinceSendMs);
    window.limitMs = window.leastMs + waits.settleMs;
    return window;
}

SettleWindow CopyGuard(const SentTry &sent)
{
    return {kCopyGapMs, 0, 2 * kCopyGapMs + sent.wireMs};
}

} // namespace dvphost
