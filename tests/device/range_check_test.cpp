#include "device/range_check.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

VarRequest Request(int deviceType, int start, int count)
{
    VarRequest request{};
    request.deviceType = deviceType;
    request.start = start;
    request.count = count;
    return request;
}

struct RangeCase {
    int deviceType;
    int start;
    int count;
    bool inRange;
};

// Counts in the units of list form: 8-point groups, words, counters.
const RangeCase kReads[] = {
    {DevM, 4088, 1, true},   {DevM, 4088, 2, false},  {DevM, 4090, 1, false},
    {DevX, 0, 32, true},     {DevX, 0, 33, false},    {DevS, 1016, 1, true},
    {DevD, 9999, 1, true},   {DevD, 9999, 2, false},  {DevD, 10000, 0, true},
    {DevD, -1, 1, false},    {DevD, 0, -1, false},    {DevCV, 190, 10, true},
    {DevCV, 190, 11, false}, {DevCV32, 100, 12, true}, {DevCV32, 100, 13, false},
    {DevM, 0, INT_MAX, false}, {DevD, INT_MAX, INT_MAX, false},
    {-1, 0, 1, false},       {10, 0, 1, false},
};

TEST(RangeCheck, ReadRequests)
{
    for (const RangeCase &c : kReads) {
        SCOPED_TRACE(testing::Message() << c.deviceType << " " << c.start << "/" << c.count);
        EXPECT_EQ(dvp::ReadRequestInRange(Request(c.deviceType, c.start, c.count)), c.inRange);
    }
}

// Counts in the units of a write: points, words, 16-bit words for DevCV32.
const RangeCase kWrites[] = {
    {DevX, 0, 1, false},      {DevY, 255, 1, true},     {DevY, 256, 1, false},
    {DevY, 255, 0, true},     {DevY, 256, 0, false},    {DevM, 4090, 6, true},
    {DevM, 4090, 7, false},   {DevM, -1, 1, false},     {DevT, 0, -1, false},
    {DevD, 0, 0, false},      {DevD, 0, 123, true},     {DevD, 0, 124, false},
    {DevD, 9900, 100, true},  {DevD, 9901, 100, false}, {DevTV, 255, 1, true},
    {DevCV, 199, 2, false},   {DevCV32, 110, 4, true},  {DevCV32, 110, 5, false},
    {DevCV32, 111, 1, true},  {DevCV32, 112, 1, false}, {DevCV32, 0, 124, false},
    {10, 0, 1, false},
};

TEST(RangeCheck, WriteRequests)
{
    for (const RangeCase &c : kWrites) {
        SCOPED_TRACE(testing::Message() << c.deviceType << " " << c.start << "/" << c.count);
        EXPECT_EQ(dvp::WriteRequestInRange(Request(c.deviceType, c.start, c.count)), c.inRange);
    }
}

const RangeCase kElements[] = {
    {DevM, 4095, 1, true},   {DevM, 4096, 0, true},  {DevM, 4096, 1, false},
    {DevCV32, 0, 112, true}, {DevCV32, 0, 113, false}, {DevD, -5, 0, false},
    {DevD, 5, -1, false},    {-3, 0, 0, false},
};

TEST(RangeCheck, ElementsOfADevice)
{
    for (const RangeCase &c : kElements) {
        SCOPED_TRACE(testing::Message() << c.deviceType << " " << c.start << "/" << c.count);
        EXPECT_EQ(dvp::ElementsInRange(c.deviceType, c.start, c.count), c.inRange);
    }
}

} // namespace
