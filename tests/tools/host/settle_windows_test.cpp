#include "tools/host/line/settle_windows.h"

#include <gtest/gtest.h>

namespace dvphost {
namespace {

// --settle 1000, the station waited for 1200 ms, --max-wait 3000.
const LineWaits kWaits{1000, 1200, 3000};
// A 17-character request and its 15-character reply at 9600 baud, the
// window starting when the reply's wait of 1200 ms ran out.
const SentTry kMissedByTimeout{1234, 34};

TEST(SettleWindowsTest, AfterAFailureTheLineIsQuietLongerTheSurerALateReplyIs)
{
    const struct {
        const char *name;
        FailedTry failed;
        SettleWindow window;
    } cases[] = {
        // The station's wait, not --settle, since it answers that late.
        {"a refused reply", {false, false, false}, {1200, 0, 2434}},
        {"a refused reply ending its job", {false, false, true}, {1200, 0, 2434}},
        {"an exception, the PLC's whole answer", {false, true, true}, {30, 0, 94}},
        {"a missed try, resent next", {true, false, false}, {1200, 0, 2434}},
        // The slowest reply, 3000 + 34 + 30 ms after the send, has passed.
        {"a missed job's last try", {true, false, true}, {1200, 1830, 3030}},
        // What still comes of a try whose reply is told by what it carries
        // cannot pass for the next reply: a gap, and no hold.
        {"a refused reply told by content", {false, false, false, true}, {30, 0, 94}},
        {"a missed try told by content", {true, false, false, true}, {30, 0, 94}},
        // Still listened to, so that a late reply is named as such.
        {"a missed last try told by content", {true, false, true, true}, {1200, 0, 2434}},
        // No later exchange with the station would hear its late reply.
        {"a missed last try that takes its station off scan",
         {true, false, true, true, true},
         {1200, 1830, 3030}},
        {"a refused last try that would", {false, false, true, true, true}, {1200, 0, 2434}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SettleWindow window = SettleAfterFailure(c.failed, kMissedByTimeout, kWaits);
        EXPECT_EQ(window.quietMs, c.window.quietMs);
        EXPECT_EQ(window.leastMs, c.window.leastMs);
        EXPECT_EQ(window.limitMs, c.window.limitMs);
    }
}

TEST(SettleWindowsTest, AReplyAfterAMissedTryHoldsTheLineUntilTheSlowestReplyWouldHaveCome)
{
    // Answered 80 ms after the resend: the miss's reply may still follow.
    const SettleWindow window = GuardAfterMissedTry({80, 34}, kWaits);
    EXPECT_EQ(window, (SettleWindow{30, 3000 + 34 + 30 - 80, 3000 + 34 + 30 - 80 + 1000}));
    // A copy is waited for briefly, however long the waits.
    EXPECT_EQ(CopyGuard({80, 34}), (SettleWindow{30, 0, 94}));
}

} // namespace
} // namespace dvphost
