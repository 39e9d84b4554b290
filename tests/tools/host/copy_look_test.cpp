#include "tools/host/line/copy_look.h"

#include <gtest/gtest.h>

namespace dvphost {
namespace {

const LineRate k9600{9600, 10};

TEST(CopyLookTest, TheLookEndsOnceAReplyBehindACopyWouldHaveBegunToArrive)
{
    // A read request is 17 characters: 17.7 ms at 9600 baud; a character
    // 1.04 ms.
    const struct {
        const char *name;
        CopyLook look;
        qint64 endMs;
    } cases[] = {
        {"no response seen yet: the longest look", {0, 17, k9600, -1, 40}, 40 + kCopyFollowMs},
        {"at a rate: the request, twice the slowest response, a character",
         {0, 17, k9600, 30000, 40},
         79},
        {"from the send", {1000, 17, k9600, 30000, 1040}, 1079},
        {"without a rate: twice the slowest response from the frame's end",
         {10, 17, {}, 3000, 12},
         18},
        {"a response within the clock's millisecond", {10, 17, {}, 200, 10}, 11},
        {"a slow station: never past the longest look",
         {0, 17, k9600, 80000, 40},
         40 + kCopyFollowMs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CopyLookEndMs(c.look), c.endMs);
    }
}

TEST(CopyLookTest, AResponseIsTheTimeOffTheLine)
{
    // 17 + 15 characters at 9600 baud: 33.3 ms.
    EXPECT_EQ(ResponseUs(0, 40, 32, k9600), 40000 - 33334);
    EXPECT_EQ(ResponseUs(5, 9, 32, LineRate{}), 4000);
    EXPECT_EQ(ResponseUs(0, 30, 32, k9600), 0);
    EXPECT_EQ(WireTimeUs(1, LineRate{115200, 10}), 87);
}

} // namespace
} // namespace dvphost
