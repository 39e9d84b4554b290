#include "device/device_map.h"
#include "support/no_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>

namespace {

using dvp::ElementKind;
using dvp::kFunctionNone;

struct TargetCase {
    int deviceType;
    int offset;
    int readFunction;
    int readAddress;
    int writeFunction;
    int writeAddress;
};

const TargetCase kTargets[] = {
    {DevX, 0, 0x02, 0x0400, kFunctionNone, 0},
    {DevX, 15, 0x02, 0x040F, kFunctionNone, 0}, // X17
    {DevY, 255, 0x01, 0x05FF, 0x05, 0x05FF},
    {DevM, 0, 0x01, 0x0800, 0x05, 0x0800},
    {DevM, 1535, 0x01, 0x0DFF, 0x05, 0x0DFF},
    {DevM, 1536, 0x01, 0xB000, 0x05, 0xB000},
    {DevM, 4095, 0x01, 0xB9FF, 0x05, 0xB9FF},
    {DevS, 0, 0x01, 0x0000, 0x05, 0x0000},
    {DevT, 10, 0x01, 0x060A, 0x05, 0x060A},
    {DevC, 5, 0x01, 0x0E05, 0x05, 0x0E05},
    {DevD, 0, 0x03, 0x1000, 0x10, 0x1000},
    {DevD, 4095, 0x03, 0x1FFF, 0x10, 0x1FFF},
    {DevD, 4096, 0x03, 0x9000, 0x10, 0x9000},
    {DevD, 9999, 0x03, 0xA70F, 0x10, 0xA70F},
    {DevTV, 10, 0x03, 0x060A, 0x10, 0x060A},
    {DevCV, 199, 0x03, 0x0EC7, 0x10, 0x0EC7},
    {DevCV32, 0, 0x03, 0x0EC8, 0x10, 0x0EC8},
    {DevCV32, 111, 0x03, 0x0F37, 0x10, 0x0F37},
    // Offsets outside the device wrap within 16 bits instead of overflowing.
    {DevD, INT_MAX, 0x03, 0x7FFF, 0x10, 0x7FFF},
    {DevM, INT_MAX, 0x01, 0xA9FF, 0x05, 0xA9FF},
    {DevS, -1, 0x01, 0xFFFF, 0x05, 0xFFFF},
    {-1, 0, kFunctionNone, 0, kFunctionNone, 0},
    {kNoDevice, 0, kFunctionNone, 0, kFunctionNone, 0},
};

TEST(DeviceMap, FunctionCodesAndProtocolAddresses)
{
    for (const TargetCase &c : kTargets) {
        SCOPED_TRACE(testing::Message() << "type " << c.deviceType << " offset " << c.offset);
        const dvp::ProtocolTarget read = dvp::ReadTarget(c.deviceType, c.offset);
        const dvp::ProtocolTarget write = dvp::WriteTarget(c.deviceType, c.offset);
        EXPECT_EQ(read.function, c.readFunction);
        EXPECT_EQ(read.address, c.readAddress);
        EXPECT_EQ(write.function, c.writeFunction);
        EXPECT_EQ(write.address, c.writeAddress);
    }
}

struct KindCase {
    int deviceType;
    ElementKind kind;
    int held;
};

const KindCase kKinds[] = {
    {DevX, ElementKind::Bit, 256},    {DevY, ElementKind::Bit, 256},
    {DevM, ElementKind::Bit, 4096},   {DevS, ElementKind::Bit, 1024},
    {DevT, ElementKind::Bit, 256},    {DevC, ElementKind::Bit, 256},
    {DevD, ElementKind::Word, 10000}, {DevTV, ElementKind::Word, 256},
    {DevCV, ElementKind::Word, 200},  {DevCV32, ElementKind::DoubleWord, 112},
    {-1, ElementKind::None, 0},       {kNoDevice, ElementKind::None, 0},
};

TEST(DeviceMap, ElementKindsAndSizes)
{
    for (const KindCase &c : kKinds) {
        SCOPED_TRACE(c.deviceType);
        EXPECT_EQ(dvp::ElementKindOf(c.deviceType), c.kind);
        EXPECT_EQ(dvp::ElementsHeld(c.deviceType), c.held);
        EXPECT_EQ(dvp::IsDeviceType(c.deviceType), c.kind != ElementKind::None);
        EXPECT_EQ(dvp::IsBitDevice(c.deviceType), c.kind == ElementKind::Bit);
    }
}

// The cases above are written from the PLC's manual, apart from the table:
// a device added to the table must bring its own.
TEST(DeviceMap, EveryDeviceOfTheTableHasItsCases)
{
    for (const dvp::DeviceRow &row : dvp::kDeviceTable) {
        SCOPED_TRACE(row.deviceType);
        const auto ofRow = [&row](const auto &c) { return c.deviceType == row.deviceType; };
        EXPECT_TRUE(std::any_of(std::begin(kTargets), std::end(kTargets), ofRow));
        EXPECT_TRUE(std::any_of(std::begin(kKinds), std::end(kKinds), ofRow));
    }
}

} // namespace
