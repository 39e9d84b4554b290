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
    {DevX, "17", 15},     {DevY, "8", 0},      {DevX, "1.7", 0},     {DevY, "377", 255},
    {DevCV32, "235", 35}, {DevCV32, "200", 0}, {DevCV32, "199", -1}, {DevCV32, "abc", -1},
    {DevD, "100", 100},   {DevM, "abc", 0},    {DevT, "-3", -3},     {12, "42", 42},
    {-1, "7", 7},
};

TEST(ConvertAddressText, OffsetsOfEveryTextKind)
{
    for (const TextCase &c : kDriverTexts) {
        SCOPED_TRACE(testing::Message() << "type " << c.deviceType << " text " << c.text);
        EXPECT_EQ(dvp::ConvertAddressText(c.deviceType, QString::fromLatin1(c.text)), c.offset);
    }
}

const TextCase kHostTexts[] = {
    {DevX, "1.7", 15},         {DevX, "17", -1},    {DevY, "2.", 16},     {DevY, ".5", 5},
    {DevX, "1.2.3", 10},       {DevX, "1.9", 17},   {DevY, "a.b", 0},     {DevX, "", -1},
    {DevX, "999999999.0", -1}, // no offset fits
    {DevCV32, "235", 35},      {DevCV32, "200", 0}, {DevCV32, "199", -1}, {DevCV32, "abc", -1},
    {DevD, "100", 100},        {DevM, "abc", 0},    {DevT, "-3", -3},     {DevS, "1.7", 0},
};

TEST(ConvertHostAddressText, OffsetsOfEveryTextKind)
{
    for (const TextCase &c : kHostTexts) {
        SCOPED_TRACE(testing::Message() << "type " << c.deviceType << " text " << c.text);
        EXPECT_EQ(dvp::ConvertHostAddressText(c.deviceType, QString::fromLatin1(c.text)), c.offset);
    }
}

} // namespace
