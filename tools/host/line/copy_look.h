// How long a frame equal to a recent reply is held as a possible copy,
// before anything else shows it to be one. Had the frame been a copy, the
// reply would still be to come, and on a line it starts no later than the
// station has shown it starts: its request carried, then the station's
// slowest response seen, with a margin for its swings. A reply that began
// before the frame ended would have shown bytes already, ahead of it or
// inside it; so once the first character of such a reply would have come,
// what came is the reply. Without a rate the look runs from the frame's
// end. It never waits longer than kCopyFollowMs after the frame.
#pragma once

#include "tools/host/line/reply_wait.h"

#include <QtGlobal>

namespace dvphost {

// How long a frame that may be a copy waits for a reply to follow it, at most.
constexpr qint64 kCopyFollowMs = 100;

// How long a station took to answer: from the send to the reply's end, less
// the request's and the reply's time on the line (without a rate, all of
// it); never below 0.
qint64 ResponseUs(qint64 sentAtMs, qint64 endMs, int characters, const LineRate &rate);

struct CopyLook {
    qint64 sentAtMs = 0;
    int requestCharacters = 0;
    LineRate rate;
    qint64 slowestResponseUs = -1; // of the replies taken so far; -1: none yet
    qint64 frameAtMs = 0;          // when the frame that may be a copy ended
};

// When the look behind the frame ends: by then a reply behind a copy has
// begun to arrive.
qint64 CopyLookEndMs(const CopyLook &look);

// By when the reply to a request sent at sentAtMs has come whole, of
// `characters` with the request, at the pace the line's stations have shown
// (slowestResponseUs, with the same margin); -1 with none shown yet.
qint64 ReplyDueByMs(qint64 sentAtMs, int characters, const LineRate &rate,
                    qint64 slowestResponseUs);

} // namespace dvphost
