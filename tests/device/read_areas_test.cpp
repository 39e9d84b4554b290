#include "device/device_table.h"
#include "rules/read_areas.h"

#include <gtest/gtest.h>

namespace {

// Spare elements read around a block stay where the PLC answers: every
// segment of every device is one read area of its read function, exactly.
TEST(ReadAreas, AreTheDeviceTablesSegments)
{
    for (const dvp::DeviceRow &row : dvp::kDeviceTable) {
        for (const dvp::AddressRange range : {dvp::LowerSegment(row), dvp::UpperSegment(row)}) {
            if (range.first >= range.end)
                continue;
            SCOPED_TRACE(row.deviceType);
            const dvp::ReadArea *area =
                dvp::FindReadArea(row.readFunction, range.first, range.end - range.first);
            ASSERT_NE(area, nullptr);
            EXPECT_EQ(area->first, range.first);
            EXPECT_EQ(area->end, range.end);
            const int bytes = row.kind == dvp::ElementKind::Bit ? 0
                : row.kind == dvp::ElementKind::Word            ? 2
                                                                : 4;
            EXPECT_EQ(area->unitBytes, bytes);
        }
    }
}

TEST(ReadAreas, NoAreaReachesPastItsEnd)
{
    EXPECT_EQ(dvp::FindReadArea(dvp::kReadHoldingRegisters, 0x1FFF, 2), nullptr);
    EXPECT_EQ(dvp::FindReadArea(dvp::kReadHoldingRegisters, 0x0FFF, 1), nullptr);
    EXPECT_EQ(dvp::FindReadArea(dvp::kReadDiscreteInputs, 0x0000, 8), nullptr);
    ASSERT_NE(dvp::FindReadArea(dvp::kReadHoldingRegisters, 0x1FFF, 1), nullptr);
}

} // namespace
