// How long the line is listened to after an exchange before the next request
// goes out: Modbus ASCII carries no transaction number, so whatever the peer
// still sends would pass for the answer to the next request.
#pragma once

#include <QtGlobal>

namespace dvphost {

// The quiet time after a reply in which its copy would begin.
constexpr int kCopyGapMs = 30;

struct SettleWindow {
    int quietMs = 0; // of quiet that ends it
    int leastMs = 0; // from its start, however quiet the line
    int limitMs = 0; // from its start, at the latest
    bool operator==(const SettleWindow &other) const;
};

// What the line waits by.
struct LineWaits {
    int settleMs = 0;      // of quiet after a reply refused or missed
    int stationWaitMs = 0; // the station's wait for a reply
    int longestWaitMs = 0; // the bound of every wait
};

struct SentTry {
    qint64 sinceSendMs = 0; // from the request's send to the window's start
    int wireMs = 0;         // the request's and the reply's time on the line
};

// From the send, how long the slowest reply may take.
int HoldMs(const LineWaits &waits, int wireMs);

struct FailedTry {
    bool missed = false;    // no reply, or an incomplete one
    bool exception = false; // the PLC's exception reply, its whole answer
    bool lastTry = false;   // the job ends with it
    // Its late reply, or what follows a refused one, is told from the next
    // request's reply by what it carries.
    bool toldByContent = false;
    // Missed, it takes its station off scan: whether the station answers
    // late is to be heard first.
    bool takesOffScan = false;
};

SettleWindow SettleAfterFailure(const FailedTry &failed, const SentTry &sent,
                                const LineWaits &waits);
// After an accepted reply whose try before went unanswered: the earlier
// reply, or this one's if the reply taken was the earlier's, may come yet.
SettleWindow GuardAfterMissedTry(const SentTry &sent, const LineWaits &waits);
// After an accepted reply on a line that repeats replies: its copy.
SettleWindow CopyGuard(const SentTry &sent);

} // namespace dvphost
