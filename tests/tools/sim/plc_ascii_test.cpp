#include "tools/sim/plc_ascii.h"

#include <gtest/gtest.h>

namespace dvpsim {
namespace {

// Frames whose LRC was worked out by hand, so that the envelope is checked
// against neither the driver's encoder nor the tests' own.
TEST(PlcAsciiTest, EncodesAndDecodesKnownFrames)
{
    const struct {
        const char *what;
        const char *message; // hex
        const char *frame;
    } cases[] = {
        {"textbook read request", "1103006B0003", ":1103006B00037E\r\n"},
        {"read of D0", "010310000001", ":010310000001EB\r\n"},
        {"reply with digits above 9", "0103021234", ":0103021234B4\r\n"},
        {"exception reply", "018302", ":0183027A\r\n"},
        {"sum of exactly 256", "01031FDC0001", ":01031FDC000100\r\n"},
        {"sum with a carry", "FFFFFF", ":FFFFFF03\r\n"},
    };
    for (const auto &c : cases) {
        const QByteArray message = QByteArray::fromHex(c.message);
        EXPECT_EQ(EncodeAsciiFrame(message), c.frame) << c.what;
        EXPECT_EQ(DecodeAsciiFrame(c.frame), message) << c.what;
    }
}

TEST(PlcAsciiTest, HexDigitsOfEitherCaseGoOutUpperCase)
{
    const char upper[] = "0123456789ABCDEF";
    const char lower[] = "0123456789abcdef";
    for (int nibble = 0; nibble < 16; ++nibble) {
        EXPECT_EQ(HexDigit(nibble), upper[nibble]);
        EXPECT_EQ(HexDigit(nibble + 0x30), upper[nibble]) << "only the low four bits count";
        EXPECT_EQ(HexDigitValue(upper[nibble]), nibble);
        EXPECT_EQ(HexDigitValue(lower[nibble]), nibble);
    }
    for (char c : {'/', ':', '@', 'G', '`', 'g', '\0'})
        EXPECT_EQ(HexDigitValue(c), -1) << int(c);
}

} // namespace
} // namespace dvpsim
