// MBAP framing and the PLC's Modbus map as dvp-host serve reads them.
#include "tools/host/serve/mbap_frame.h"
#include "tools/host/serve/protocol_map.h"
#include "tools/sim/plc_address_map.h"

#include "dvp_driver.h"
#include "host_frames.h"
#include "tools/host/model/plc_variable.h"

#include <gtest/gtest.h>

#include <vector>

namespace dvphost {
namespace {

using test::Bytes;

// Follows one receive buffer as a TCP stream would fill it: a whole frame and part of the next
// arrive together, and the rest comes later.
TEST(MbapFrame, TakesWholeFramesOneAtATimeAndWaitsForTheRest)
{
    // The length field counts the unit id and the PDU, so five PDU bytes give a length of 6 and a
    // frame of 12 bytes.
    const QByteArray first = EncodeMbap(0x1234, 7, Bytes({0x03, 0x10, 0x00, 0x00, 0x02}));
    const QByteArray second = EncodeMbap(0x1235, 255, Bytes({0x05, 0x08, 0x00, 0xFF, 0x00}));
    EXPECT_EQ(first, Bytes({0x12, 0x34, 0, 0, 0, 6, 7, 0x03, 0x10, 0x00, 0x00, 0x02}));

    // Nine of the second frame's twelve bytes: its complete header and the first two bytes of its
    // PDU.
    QByteArray buffer = first + second.left(9);
    MbapTake take = TakeMbapFrame(buffer);
    ASSERT_EQ(take.outcome, MbapTake::Frame);
    EXPECT_EQ(take.frame.transaction, 0x1234);
    EXPECT_EQ(take.frame.unit, 7);
    EXPECT_EQ(take.frame.pdu, Bytes({0x03, 0x10, 0x00, 0x00, 0x02}));
    // Taking a frame removes just that frame's bytes from the buffer, so the start of the next one
    // is kept.
    EXPECT_EQ(buffer, second.left(9));

    // NeedMore must leave the buffer untouched. If it dropped the nine bytes, the three that
    // follow could not complete the frame.
    EXPECT_EQ(TakeMbapFrame(buffer).outcome, MbapTake::NeedMore);
    buffer += second.mid(9);
    take = TakeMbapFrame(buffer);
    ASSERT_EQ(take.outcome, MbapTake::Frame);
    EXPECT_EQ(take.frame.transaction, 0x1235);
    EXPECT_EQ(take.frame.unit, 255);
    EXPECT_TRUE(buffer.isEmpty());
}

// The buffers hold no more than the six bytes up to the length field, so each verdict rests on the
// header alone. A bad length is thus turned down without waiting for bytes that may never come.
TEST(MbapFrame, RefusesWhatIsNotModbusTcpBeforeItsBodyArrives)
{
    struct Case {
        const char *what;
        QByteArray header;
        MbapTake::Outcome outcome;
    };
    // The limits follow from the length field: it needs at least 2, for the unit id and a function
    // code, and 6 + 254 = 260 bytes is the largest frame.
    const std::vector<Case> cases = {
        {"a header cut short", Bytes({0, 1, 0, 0, 0}), MbapTake::NeedMore},
        {"another protocol id", Bytes({0, 1, 0, 1, 0, 6}), MbapTake::Bad},
        {"length 0", Bytes({0, 1, 0, 0, 0, 0}), MbapTake::Bad},
        {"length 1: no function code", Bytes({0, 1, 0, 0, 0, 1}), MbapTake::Bad},
        {"length 254: 260 bytes, the largest", Bytes({0, 1, 0, 0, 0, 254}), MbapTake::NeedMore},
        {"length 255: 261 bytes", Bytes({0, 1, 0, 0, 0, 255}), MbapTake::Bad},
        {"length 0xFFFF", Bytes({0, 1, 0, 0, 0xFF, 0xFF}), MbapTake::Bad},
    };
    for (const Case &c : cases) {
        // TakeMbapFrame changes the buffer it is given, so it gets a copy of the constant case.
        QByteArray buffer = c.header;
        const MbapTake take = TakeMbapFrame(buffer);
        EXPECT_EQ(take.outcome, c.outcome) << c.what;
        // The fault text is filled for Bad and empty for NeedMore, so it can be shown without
        // checking the outcome first.
        EXPECT_EQ(take.fault.isEmpty(), c.outcome != MbapTake::Bad) << c.what;
    }
}

// Spot checks with addresses written out by hand, in both directions: from address to element and
// back.
TEST(ProtocolMap, AnchorsOfThePlcsMap)
{
    struct Case {
        ModbusSpace space;
        int address;
        int deviceType;
        int offset;
    };
    // D and M lie in two segments each. D0 to D4095 fill 0x1000 to 0x1FFF and D4096 continues at
    // 0x9000. M1536 would fall on 0x0E00, where C begins, and is found at 0xB000 instead. The same
    // number can name different devices in different spaces: 0x0600 is TV0 as a register and T0 as
    // a coil.
    const std::vector<Case> cases = {
        {ModbusSpace::HoldingRegisters, 0x1000, DevD, 0},
        {ModbusSpace::HoldingRegisters, 0x1FFF, DevD, 4095},
        {ModbusSpace::HoldingRegisters, 0x9000, DevD, 4096},
        {ModbusSpace::HoldingRegisters, 0x0EC8, DevCV32, 0},
        {ModbusSpace::HoldingRegisters, 0x0E00, DevCV, 0},
        {ModbusSpace::HoldingRegisters, 0x0600, DevTV, 0},
        {ModbusSpace::Coils, 0x0800, DevM, 0},
        {ModbusSpace::Coils, 0xB000, DevM, 1536},
        {ModbusSpace::Coils, 0x0500, DevY, 0},
        {ModbusSpace::Coils, 0x0000, DevS, 0},
        {ModbusSpace::Coils, 0x0600, DevT, 0},
        {ModbusSpace::Coils, 0x0E00, DevC, 0},
        {ModbusSpace::DiscreteInputs, 0x0400, DevX, 0},
    };
    for (const Case &c : cases) {
        const std::optional<ElementRange> found = FindElements(c.space, c.address, 1);
        // Ends the test here if nothing was found, because the lines below dereference the result.
        ASSERT_TRUE(found) << std::hex << c.address;
        EXPECT_EQ(found->deviceType, c.deviceType) << std::hex << c.address;
        EXPECT_EQ(found->offset, c.offset) << std::hex << c.address;
        EXPECT_EQ(ProtocolAddress(c.deviceType, c.offset), c.address);
    }
    // A range may not leave its segment, though the next device follows.
    EXPECT_FALSE(FindElements(ModbusSpace::HoldingRegisters, 0x0EC7, 2));
    // 0x0DFF is M1535, the last of its segment, and 0x0E00 is already C0.
    EXPECT_FALSE(FindElements(ModbusSpace::Coils, 0x0DFF, 2));
    EXPECT_FALSE(FindElements(ModbusSpace::Coils, 0x0400, 1)); // X are inputs only
}

// The simulator keeps its own map, written apart from this one: every
// address of every space names the same element in both.
TEST(ProtocolMap, AgreesWithTheSimulatorAtEveryAddress)
{
    const std::pair<ModbusSpace, dvpsim::Space> spaces[] = {
        {ModbusSpace::Coils, dvpsim::Space::Coils},
        {ModbusSpace::DiscreteInputs, dvpsim::Space::Inputs},
        {ModbusSpace::HoldingRegisters, dvpsim::Space::Registers},
    };
    for (const auto &[ours, theirs] : spaces) {
        // Single elements are compared, including the gaps between segments. Ranges that cross a
        // boundary are covered by the anchor test above.
        for (int address = 0; address <= 0xFFFF; ++address) {
            const std::optional<ElementRange> mine = FindElements(ours, address, 1);
            const std::optional<dvpsim::DeviceSpan> sim =
                dvpsim::FindDeviceSpan(theirs, address, 1);
            // Stops at the first address that differs, which keeps one shifted segment from
            // printing thousands of failures.
            ASSERT_EQ(bool(mine), bool(sim)) << std::hex << address;
            if (!mine)
                continue;
            // The simulator's areas are in the order of the device codes.
            ASSERT_EQ(mine->deviceType, int(sim->area)) << std::hex << address;
            ASSERT_EQ(mine->offset, sim->firstIndex) << std::hex << address;
        }
    }
}

// Goes from elements to addresses, so that an element left out of the map shows up. The loop
// relies on the device codes from DevX to DevCV32 having no gaps.
TEST(ProtocolMap, EveryElementOfEveryDeviceHasOneAddress)
{
    for (int deviceType = DevX; deviceType <= DevCV32; ++deviceType) {
        const HostDevice *device = FindHostDevice(deviceType);
        ASSERT_NE(device, nullptr);
        // Offsets count from the device's first number, not from 0: a device numbered from 200 has
        // its first element at offset 0. The offset just past the last element must give -1.
        const int elements = device->last - device->first + 1;
        for (int offset = 0; offset < elements; ++offset)
            ASSERT_GE(ProtocolAddress(deviceType, offset), 0) << device->letters << offset;
        EXPECT_EQ(ProtocolAddress(deviceType, elements), -1) << device->letters;
    }
    // Twelve is also the number of segments the anchor test touches: ten devices, with D and M
    // having two each.
    EXPECT_EQ(MapLines().size(), 12);
}

} // namespace
} // namespace dvphost
