#include "device/address_text.h"

#include "dvp_driver.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    int deviceType;
    const char *text;
    int offset;
};

const TextCase kDriverTexts[] = {
    {DevX, "17", 15},
    {DevY, "377", 255},
    {DevX, " 17 ", 15},
    {DevY, "8", -1},
    {DevX, "18", -1},
    {DevX, "1.7", -1},
    {DevY, "", -1},
    {DevCV32, "235", 35},
    {DevCV32, "200", 0},
    {DevCV32, "199", -1},
    {DevCV32, "abc", -1},
    {DevD, "100", 100},
    {DevD, "1O0", -1},
    {DevD, "D100", -1},
    {DevD, "", -1},
    {DevD, "100x", -1},
    {DevD, "99999999999", -1},
    {DevM, "abc", -1},
    {DevT, "-3", -3},
    {12, "42", 42},
    {-1, "7", 7},
    {-1, "seven", -1},
};

TEST(ConvertAddressText, OffsetsOfEveryTextKind)
{
    for (const TextCase &c : kDriverTexts) {
        SCOPED_TRACE(testing::Message() << "type " << c.deviceType << " text " << c.text);
        EXPECT_EQ(dvp::ConvertAddressText(c.deviceType, QString::fromLatin1(c.text)), c.offset);
    }
}

const TextCase kHostTexts[] = {
    {DevX, "1.7", 15},
    {DevX, " 1.7 ", 15},
    {DevX, "17", -1},
    {DevY, "2.", -1},
    {DevY, ".5", -1},
    {DevX, "1.2.3", -1},
    {DevX, "1.9", -1},
    {DevX, "1.8", -1},
    {DevY, "1.-1", -1},
    {DevY, "a.b", -1},
    {DevX, "", -1},
    {DevX, "O.1", -1},
    {DevX, "999999999.0", -1}, // no offset fits
    {DevCV32, "235", 35},
    {DevCV32, "200", 0},
    {DevCV32, "199", -1},
    {DevCV32, "abc", -1},
    {DevD, "100", 100},
    {DevD, "1O0", -1},
    {DevM, "abc", -1},
    {DevT, "-3", -1},
    {DevS, "1.7", -1},
    // Past the device's image: the host's tables name no such element.
    {DevD, "9999", 9999},
    {DevD, "10000", -1},
    {DevX, "31.7", 255},
    {DevX, "37.7", -1},
    {DevY, "32.0", -1},
    {DevM, "4095", 4095},
    {DevM, "4096", -1},
    {DevCV32, "311", 111},
    {DevCV32, "312", -1},
    {42, "5", -1},
    {-1, "0", -1},
};

TEST(ConvertHostAddressText, OffsetsOfEveryTextKind)
{
    for (const TextCase &c : kHostTexts) {
        SCOPED_TRACE(testing::Message() << "type " << c.deviceType << " text " << c.text);
        EXPECT_EQ(dvp::ConvertHostAddressText(c.deviceType, QString::fromLatin1(c.text)), c.offset);
    }
}

} // namespace
