#include "tools/host/line/pass_cut.h"

#include "support/request_builder.h"

#include <gtest/gtest.h>

namespace dvphost {
namespace {

TEST(PassCutTest, APassEndsBeforeTheFirstBlockItReadAlready)
{
    // Blocks that differ in one field each, taken round three times.
    const VarRequest blocks[] = {Request(DevD, 0, 10, 1), Request(DevD, 0, 10, 2),
                                 Request(DevM, 0, 10, 1), Request(DevD, 100, 10, 1),
                                 Request(DevD, 0, 11, 1)};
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
    EXPECT_FALSE(cut.startsNextPass(Request(DevD, 0, 10, 1)));
    EXPECT_FALSE(cut.startsNextPass(Request(DevD, 10, 10, 1)));
    // A rebuilt list: new blocks join the running pass, a repeated one ends it.
    EXPECT_FALSE(cut.startsNextPass(Request(DevD, 50, 10, 1)));
    EXPECT_TRUE(cut.startsNextPass(Request(DevD, 10, 10, 1)));
    EXPECT_FALSE(cut.startsNextPass(Request(DevD, 50, 10, 1)));
    EXPECT_TRUE(cut.startsNextPass(Request(DevD, 10, 10, 1)));
}

} // namespace
} // namespace dvphost
