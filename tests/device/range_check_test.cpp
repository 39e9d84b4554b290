#include "device/range_check.h"

#include "support/request_builder.h"
#include "support/no_device.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// One word of value bytes.
QByteArray Words1()
{
    return QByteArray("\x01\x00", 2);
}

struct ReadCase {
    int deviceType;
    int start;
    int count;
    bool range; // servable before it is cut into frames
    bool block; // servable as one frame
};

// Counts in the units of list form: 8-point groups, words, counters.
// clang-format off
const ReadCase kReads[] = {
    {DevM, 4088, 1, true, true},    {DevM, 4088, 2, false, false}, {DevM, 4090, 1, false, false},
    {DevX, 0, 32, true, true},      {DevX, 0, 33, false, false},   {DevS, 1016, 1, true, true},
    {DevD, 9999, 1, true, true},    {DevD, 9999, 2, false, false}, {DevD, 10000, 0, false, false},
    {DevD, 5, 0, false, false},     {DevM, 8, 0, false, false},    {DevD, -1, 1, false, false},
    {DevD, 0, -1, false, false},    {DevCV, 190, 10, true, true},  {DevCV, 190, 11, false, false},
    // The PLC's 32-bit counters end at C255, the image's at C311.
    {DevCV32, 50, 6, true, true},   {DevCV32, 50, 7, false, false}, {DevCV32, 56, 1, false, false},
    {DevCV32, 0, 56, true, true},
    // One frame asks for at most 125 registers or 2000 points.
    {DevD, 0, 125, true, true},     {DevD, 0, 126, true, false},   {DevD, 0, 4000, true, false},
    {DevM, 0, 250, true, true},     {DevM, 0, 251, true, false},
    {DevM, 0, INT_MAX, false, false}, {DevD, INT_MAX, INT_MAX, false, false},
    {-1, 0, 1, false, false},       {kNoDevice, 0, 1, false, false},
};
// clang-format on

TEST(RangeCheck, ReadRequests)
{
    for (const ReadCase &c : kReads) {
        SCOPED_TRACE(testing::Message() << c.deviceType << " " << c.start << "/" << c.count);
        EXPECT_EQ(dvp::ReadRangeServable(Request(c.deviceType, c.start, c.count)), c.range);
        EXPECT_EQ(dvp::ReadBlockServable(Request(c.deviceType, c.start, c.count)), c.block);
    }
    // No station answers a broadcast, whose frames carry station 0, and a
    // frame carries no station past 255: 257 would read station 1.
    for (const int station : {0, 256, -256, 257, -1, INT_MAX}) {
        EXPECT_FALSE(dvp::ReadRangeServable(Request(DevD, 0, 1, station))) << station;
        EXPECT_FALSE(dvp::ReadBlockServable(Request(DevD, 0, 1, station))) << station;
    }
    EXPECT_TRUE(dvp::ReadBlockServable(Request(DevD, 0, 1, 255)));
    // A read is checked by its kind's reply rules: a write's record is no read.
    EXPECT_FALSE(dvp::ReadRangeServable(Request(DevD, 0, 1).Access(AccessWrite)));
    EXPECT_FALSE(dvp::ReadBlockServable(Request(DevD, 0, 1).Access(AccessWrite)));
}

struct RangeCase {
    int deviceType;
    int start;
    int count;
    bool inRange;
};

// Counts in the units of a write: points, words, 16-bit words for DevCV32.
// clang-format off
const RangeCase kWrites[] = {
    {DevX, 0, 1, false},      {DevY, 255, 1, true},     {DevY, 256, 1, false},
    {DevY, 255, 0, false},    {DevY, 0, 2, false},      {DevM, 4095, 1, true},
    {DevM, 4090, 6, false},   {DevM, -1, 1, false},     {DevT, 0, -1, false},
    {DevD, 0, 0, false},      {DevD, 0, 123, true},     {DevD, 0, 124, false},
    {DevD, 9900, 100, true},  {DevD, 9901, 100, false}, {DevTV, 255, 1, true},
    {DevCV, 199, 2, false},   {DevCV32, 54, 4, true},   {DevCV32, 54, 5, true},
    {DevCV32, 55, 4, false},  {DevCV32, 55, 2, true},   {DevCV32, 0, 1, false},
    {DevCV32, 56, 2, false},  {DevCV32, 0, 112, true},  {DevCV32, 0, 124, false},
    {kNoDevice, 0, 1, false},
};
// clang-format on

TEST(RangeCheck, WriteRequests)
{
    for (const RangeCase &c : kWrites) {
        SCOPED_TRACE(testing::Message() << c.deviceType << " " << c.start << "/" << c.count);
        EXPECT_EQ(
            dvp::WriteRequestServable(Request(c.deviceType, c.start, c.count).Access(AccessWrite)),
            c.inRange);
    }
}

// What a write's frame could not carry as the host meant it: another
// station's low 8 bits, a point's byte that is neither off nor on, a record
// of the read kind, whose reply rules the write's reply would fail.
TEST(RangeCheck, WritesTheirFrameCarriesAsMeant)
{
    struct Case {
        const char *what;
        VarRequest request;
        bool servable;
    } const cases[] = {
        {"station 255", Request(DevD, 0, 1, 255).Write(Words1()), true},
        {"station 0, a broadcast", Request(DevD, 0, 1, 0).Write(Words1()), true},
        {"station 256", Request(DevD, 0, 1, 256).Write(Words1()), false},
        {"station 257", Request(DevD, 0, 1, 257).Write(Words1()), false},
        {"station -1", Request(DevD, 0, 1, -1).Write(Words1()), false},
        {"point from 1", Request(DevY, 0, 1).Write(QByteArray(1, 1)), true},
        {"point from 0", Request(DevY, 0, 1).Write(QByteArray(1, 0)), true},
        {"point from no byte", Request(DevY, 0, 1).Write(QByteArray()), true},
        {"point from 0xFF", Request(DevY, 0, 1).Write(QByteArray(1, char(0xFF))), false},
        {"point from 2", Request(DevM, 0, 1).Write(QByteArray(1, 2)), false},
        {"of the read kind", Request(DevD, 0, 1).Values(Words1()), false},
        {"of kind 2", Request(DevD, 0, 1).Access(2).Values(Words1()), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dvp::WriteRequestServable(c.request), c.servable) << c.what;
}

// clang-format off
const RangeCase kElements[] = {
    {DevM, 4095, 1, true},   {DevM, 4096, 0, true},  {DevM, 4096, 1, false},
    {DevCV32, 0, 112, true}, {DevCV32, 0, 113, false}, {DevD, -5, 0, false},
    {DevD, 5, -1, false},    {-3, 0, 0, false},
};
// clang-format on

TEST(RangeCheck, ElementsOfADevice)
{
    for (const RangeCase &c : kElements) {
        SCOPED_TRACE(testing::Message() << c.deviceType << " " << c.start << "/" << c.count);
        EXPECT_EQ(dvp::ElementsInRange(c.deviceType, c.start, c.count), c.inRange);
    }
}

} // namespace
