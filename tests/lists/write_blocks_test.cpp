#include "lists/write_blocks.h"
#include "support/no_device.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Block {
    int start;
    int count;
    int firstByte; // index of its first value byte in the host's values
    int bytes;
};

struct CutCase {
    const char *what;
    int deviceType;
    int valueBytes; // the host gives bytes 0, 1, 2, ... of this many
    int count;
    int maxBlockLength;
    std::vector<Block> blocks; // starts relative to the offset
};

// clang-format off
const CutCase kCuts[] = {
    {"D count 7 by 3", DevD, 14, 7, 3, {{0, 3, 0, 6}, {3, 3, 6, 6}, {6, 1, 12, 2}}},
    {"one frame carries at most 123 words", DevD, 500, 250, 200,
     {{0, 123, 0, 246}, {123, 123, 246, 246}, {246, 4, 492, 8}}},
    {"missing words sent as zeros", DevTV, 3, 3, 10, {{0, 3, 0, 6}}},
    {"block length 0 taken as 1", DevCV, 4, 2, 0, {{0, 1, 0, 2}, {1, 1, 2, 2}}},
    {"CV32 within one block", DevCV32, 8, 4, 10, {{0, 4, 0, 8}}},
    {"CV32 odd last word of one block", DevCV32, 6, 3, 10, {{0, 2, 0, 4}}},
    {"CV32 single word writes nothing", DevCV32, 2, 1, 10, {}},
    {"CV32 blocks of whole values", DevCV32, 20, 10, 5,
     {{0, 4, 0, 8}, {2, 4, 8, 8}, {4, 2, 16, 4}}},
    {"CV32 at least one value a block", DevCV32, 8, 4, 1, {{0, 2, 0, 4}, {1, 2, 4, 4}}},
    {"CV32 odd last word of several blocks", DevCV32, 10, 5, 3, {{0, 2, 0, 4}, {1, 2, 4, 4}}},
    {"CV32 blocks capped at 123 words", DevCV32, 500, 250, 200,
     {{0, 122, 0, 244}, {61, 122, 244, 244}, {122, 6, 488, 12}}},
    {"bits one point each", DevY, 3, 3, 10, {{0, 1, 0, 1}, {1, 1, 1, 1}, {2, 1, 2, 1}}},
    {"missing bit sent as a zero byte", DevM, 1, 2, 10, {{0, 1, 0, 1}, {1, 1, 1, 1}}},
    {"inputs are never written", DevX, 1, 1, 10, {}},
    {"no device", kNoDevice, 2, 1, 10, {}},
    {"no device below", -1, 2, 1, 10, {}},
    {"count 0", DevD, 2, 0, 10, {}},
};
// clang-format on

TEST(CutWriteIntoRequests, BlocksOfOneFrameEach)
{
    const int kOffset = 20;
    for (const CutCase &c : kCuts) {
        SCOPED_TRACE(c.what);
        VarRequest base{};
        base.hostCode = 13;
        base.hostRef = 77;
        base.accessKind = AccessWrite;
        base.station = 4;
        base.deviceType = c.deviceType;
        base.nameText = QStringLiteral("name");
        QByteArray values;
        for (int i = 0; i < c.valueBytes; ++i)
            values.append(char(i + 1));

        const dvp::RequestList requests =
            dvp::CutWriteIntoRequests(base, kOffset, values, c.count, c.maxBlockLength);
        ASSERT_EQ(requests.size(), c.blocks.size());
        for (int b = 0; b < int(c.blocks.size()); ++b) {
            SCOPED_TRACE(testing::Message() << "block " << b);
            const VarRequest &request = requests.at(b);
            const Block &expected = c.blocks[b];
            EXPECT_EQ(request.start, kOffset + expected.start);
            EXPECT_EQ(request.count, expected.count);
            ASSERT_EQ(request.valueBytes.size(), expected.bytes);
            for (int i = 0; i < expected.bytes; ++i) {
                const int from = expected.firstByte + i;
                EXPECT_EQ(request.valueBytes.at(i), from < c.valueBytes ? char(from + 1) : '\0')
                    << "byte " << i;
            }
            EXPECT_EQ(request.hostCode, 13);
            EXPECT_EQ(request.hostRef, 77);
            EXPECT_EQ(request.accessKind, AccessWrite);
            EXPECT_EQ(request.station, 4);
            EXPECT_EQ(request.nameText, QStringLiteral("name"));
        }
    }
}

} // namespace
