#include "rules/checksums.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dvp::ComputeLrc;
using dvp::ComputeSum;
using dvp::HexToNibble;
using dvp::NibbleToHex;

TEST(Checksums, LrcIsTwosComplementOfLowByteWithZeroAs256)
{
    struct Case {
        std::vector<uint8_t> bytes;
        int lrc;
    };
    const Case cases[] = {
        {{0x01, 0x03, 0x10, 0x00, 0x00, 0x01}, 0xEB},
        {{0x01, 0x03, 0x1F, 0xDC, 0x00, 0x01}, 256}, // sum exactly 256
        {{0xFF}, 0x01},
        {{0x80, 0x80, 0x80}, 0x80}, // carries beyond one byte are dropped
        {{}, 256},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ComputeLrc(c.bytes.data(), int(c.bytes.size())), c.lrc) << c.bytes.size();
}

TEST(Checksums, SumIsUntruncated)
{
    const uint8_t bytes[] = {0xFF, 0xFF, 0x02};
    EXPECT_EQ(ComputeSum(bytes, 3), 0x200);
    EXPECT_EQ(ComputeSum(bytes, 0), 0);
}

TEST(Checksums, LengthIsAnUnsigned16BitCountAndNullSumsToNothing)
{
    const std::vector<uint8_t> bytes(0x10001, 0x01);
    EXPECT_EQ(ComputeSum(bytes.data(), 0x10001), 1);
    EXPECT_EQ(ComputeSum(bytes.data(), -0xFFFF), 1); // -0xFFFF is 0x0001 in 16 bits
    EXPECT_EQ(ComputeSum(nullptr, 12), 0);
    EXPECT_EQ(ComputeLrc(nullptr, 12), 256);
}

TEST(Checksums, NibbleToHexGivesUpperCaseDigitsOfTheLowFourBits)
{
    const char digits[] = "0123456789ABCDEF";
    for (int value = 0; value < 16; ++value)
        EXPECT_EQ(NibbleToHex(value), digits[value]) << value;
    EXPECT_EQ(NibbleToHex(0x3A), 'A');
}

TEST(Checksums, HexToNibbleKeepsItsUnmaskedMapping)
{
    struct Case {
        int character;
        int value;
    };
    const Case cases[] = {
        {'0', 0},  {'9', 9},  {'A', 10}, {'F', 15}, {'a', 42},  {'f', 47},
        {0x40, 0}, {'\r', 0}, {0x00, 0}, {':', 10}, {0x3F, 15}, {'G', 16},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HexToNibble(c.character), c.value) << c.character;
}

} // namespace
