#include "tools/host/line/pass_cut.h"

#include <gtest/gtest.h>

namespace dvphost {
namespace {

VarRequest Block(int station, int deviceType, int start, int count)
{
    VarRequest block{};
    block.station = station;
    block.deviceType = deviceType;
    block.start = start;
    block.count = count;
    return block;
}

TEST(PassCutTest, APassEndsBeforeTheFirstBlockItReadAlready)
{
    // Blocks that differ in one field each, taken round three times.
    const VarRequest blocks[] = {Block(1, DevD, 0, 10), Block(2, DevD, 0, 10),
                                 Block(1, DevM, 0, 10), Block(1, DevD, 100, 10),
                                 Block(1, DevD, 0, 11)};
    PassCut cut;
    QString starts;
    for (int round = 0; round < 3; ++round) {
        for (const VarRequest &block : blocks)
            starts += cut.startsNextPass(block) ? QLatin1Char('|') : QLatin1Char('.');
    }
    EXPECT_EQ(starts, QStringLiteral(".....|....|...."));
}

TEST(PassCutTest, AListThatChangesStartsThePassAtTheFirstBlockSeenTwice)
{
    PassCut cut;
    EXPECT_FALSE(cut.startsNextPass(Block(1, DevD, 0, 10)));
    EXPECT_FALSE(cut.startsNextPass(Block(1, DevD, 10, 10)));
    // A rebuilt list: new blocks join the running pass, a repeated one ends it.
    EXPECT_FALSE(cut.startsNextPass(Block(1, DevD, 50, 10)));
    EXPECT_TRUE(cut.startsNextPass(Block(1, DevD, 10, 10)));
    EXPECT_FALSE(cut.startsNextPass(Block(1, DevD, 50, 10)));
    EXPECT_TRUE(cut.startsNextPass(Block(1, DevD, 10, 10)));
}

} // namespace
} // namespace dvphost
