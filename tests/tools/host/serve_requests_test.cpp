// The requests dvp-host serve takes apart and the answers it builds: which
// element each names, which exception each gets, and the bytes back.
#include "tools/host/serve/modbus_request.h"

#include "dvp_driver.h"
#include "host_frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace dvphost {
namespace {

using test::Bytes;

// Each request is a bare PDU: the function code, the address with its high byte first, then the
// quantity or value, also high byte first. Exception 0 marks an accepted request. The quantity
// limit decides before the address does: 2001 coils (0x07D1) get kIllegalDataValue, while 2000
// (0x07D0), an allowed quantity, get kIllegalDataAddress because they run past the block that
// starts at 0x0800.
TEST(ParseRequest, ExceptionsForWhatThePlcDoesNotHaveOrNoFrameCarries)
{
    struct Case {
        const char *what;
        QByteArray pdu;
        int exception;
    };
    // D lies in more than one address block: 0x1FFF is D4095 and 0xA70F is D9999, so two registers
    // from 0x1FFF are refused although D goes on elsewhere. A 32-bit counter has one address but
    // fills two registers: from C200 at 0x0EC8 a quantity of 2 is one counter, 3 would split the
    // second, and 4 from 0x0EFF would need a C256. Nine coils need two data bytes, so a byte count
    // of 1 is refused.
    const std::vector<Case> cases = {
        {"D0:2", Bytes({0x03, 0x10, 0x00, 0x00, 0x02}), 0},
        {"125 registers", Bytes({0x03, 0x10, 0x00, 0x00, 125}), 0},
        {"126 registers", Bytes({0x03, 0x10, 0x00, 0x00, 126}), kIllegalDataValue},
        {"no register", Bytes({0x03, 0x10, 0x00, 0x00, 0}), kIllegalDataValue},
        {"D4095 and past D", Bytes({0x03, 0x1F, 0xFF, 0x00, 2}), kIllegalDataAddress},
        {"no device at 0x2000", Bytes({0x03, 0x20, 0x00, 0x00, 1}), kIllegalDataAddress},
        {"D9999 the last", Bytes({0x03, 0xA7, 0x0F, 0x00, 1}), 0},
        {"CV32: a counter is two registers", Bytes({0x03, 0x0E, 0xC8, 0x00, 2}), 0},
        {"CV32: half a counter", Bytes({0x03, 0x0E, 0xC8, 0x00, 3}), kIllegalDataValue},
        {"CV32: past C255", Bytes({0x03, 0x0E, 0xFF, 0x00, 4}), kIllegalDataAddress},
        {"input registers: none on the PLC", Bytes({0x04, 0x10, 0x00, 0x00, 1}), kIllegalFunction},
        {"an unknown function", Bytes({0x2B, 0x0E, 0x01, 0x00}), kIllegalFunction},
        {"a read cut short", Bytes({0x03, 0x10, 0x00, 0x00}), kIllegalDataValue},
        {"X as discrete inputs", Bytes({0x02, 0x04, 0x00, 0x00, 8}), 0},
        {"X as coils", Bytes({0x01, 0x04, 0x00, 0x00, 8}), kIllegalDataAddress},
        {"2000 coils", Bytes({0x01, 0x08, 0x00, 0x07, 0xD0}), kIllegalDataAddress},
        {"2001 coils", Bytes({0x01, 0x00, 0x00, 0x07, 0xD1}), kIllegalDataValue},
        {"coil on", Bytes({0x05, 0x08, 0x00, 0xFF, 0x00}), 0},
        {"coil 0x1234", Bytes({0x05, 0x08, 0x00, 0x12, 0x34}), kIllegalDataValue},
        {"coil write of an input", Bytes({0x05, 0x04, 0x00, 0xFF, 0x00}), kIllegalDataAddress},
        {"single register on a 32-bit counter", Bytes({0x06, 0x0E, 0xC8, 0x00, 5}),
         kIllegalDataValue},
        {"0F byte count short", Bytes({0x0F, 0x08, 0x00, 0x00, 9, 1, 0xFF}), kIllegalDataValue},
        {"0F data short of its byte count", Bytes({0x0F, 0x08, 0x00, 0x00, 9, 2, 0xFF}),
         kIllegalDataValue},
        {"10 of 124 registers", Bytes({0x10, 0x10, 0x00, 0x00, 124, 248}), kIllegalDataValue},
        {"10 of 2 registers", Bytes({0x10, 0x10, 0x00, 0x00, 2, 4, 0, 1, 0, 2}), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseRequest(c.pdu).exception, c.exception) << c.what;
}

TEST(ParseRequest, NamesTheElementsInTheDriversOffsets)
{
    // M1536 is at 0xB000, away from the lower M addresses, yet its offset still counts from M0.
    const ModbusRequest m1536 = ParseRequest(Bytes({0x01, 0xB0, 0x00, 0x00, 16}));
    EXPECT_EQ(m1536.elements.deviceType, DevM);
    EXPECT_EQ(m1536.elements.offset, 1536);
    EXPECT_EQ(m1536.elements.count, 16);
    // The offset of a 32-bit counter counts from C200, so 0x0EC9 gives 1. Four registers make two
    // elements, while quantity keeps the 4 that the request asked for.
    const ModbusRequest c201 = ParseRequest(Bytes({0x03, 0x0E, 0xC9, 0x00, 4}));
    EXPECT_EQ(c201.elements.deviceType, DevCV32);
    EXPECT_EQ(c201.elements.offset, 1);
    EXPECT_EQ(c201.elements.count, 2);
    EXPECT_EQ(c201.quantity, 4);
    EXPECT_FALSE(c201.isWrite);
}

TEST(ParseRequest, WritesCarryTheDriversValueBytes)
{
    // Coils arrive eight to a byte, lowest bit first, and become one byte a point: 0x05 sets
    // points 0 and 2, and bit 1 of the second byte sets point 9. The quantity of 10 cuts off the
    // six spare bits.
    const ModbusRequest coils = ParseRequest(Bytes({0x0F, 0x08, 0x00, 0x00, 10, 2, 0x05, 0x02}));
    ASSERT_EQ(coils.exception, 0);
    EXPECT_TRUE(coils.isWrite);
    EXPECT_EQ(coils.values, Bytes({1, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
    const ModbusRequest words =
        ParseRequest(Bytes({0x10, 0x10, 0x64, 0x00, 2, 4, 0x12, 0x34, 0xAB, 0xCD}));
    EXPECT_EQ(words.elements.offset, 100);
    EXPECT_EQ(words.values, Bytes({0x34, 0x12, 0xCD, 0xAB}));
    // High word first on the wire, as the PLC sends a counter; low byte first in the driver.
    const ModbusRequest counter =
        ParseRequest(Bytes({0x10, 0x0E, 0xC8, 0x00, 2, 4, 0x00, 0x01, 0x86, 0xA0}));
    // Both registers belong to one counter, 0x000186A0 or 100000, so the count is 1 and the four
    // bytes are turned round as a whole, not word by word.
    EXPECT_EQ(counter.elements.count, 1);
    EXPECT_EQ(counter.values, Bytes({0xA0, 0x86, 0x01, 0x00}));
    // A single coil carries a 16-bit value on the wire, 0xFF00 or 0x0000, but only one byte to the
    // driver.
    const ModbusRequest off = ParseRequest(Bytes({0x05, 0x05, 0x00, 0x00, 0x00}));
    EXPECT_EQ(off.values, Bytes({0}));
    const ModbusRequest single = ParseRequest(Bytes({0x06, 0x10, 0x00, 0xFF, 0xFE}));
    EXPECT_EQ(single.values, Bytes({0xFE, 0xFF}));
}

TEST(Answers, ReadsPackPointsAndTurnWordsBigEndian)
{
    // The reverse of the coil write: points 0, 2 and 3 give 0x0D, point 9 gives 0x02 in the second
    // byte, and the byte count of 2 goes in front.
    const ModbusRequest coils = ParseRequest(Bytes({0x01, 0x08, 0x00, 0x00, 10}));
    EXPECT_EQ(ReadAnswerPdu(coils, Bytes({1, 0, 1, 1, 0, 0, 0, 0, 0, 1})),
              Bytes({0x01, 2, 0x0D, 0x02}));
    const ModbusRequest words = ParseRequest(Bytes({0x03, 0x10, 0x00, 0x00, 2}));
    EXPECT_EQ(ReadAnswerPdu(words, Bytes({0x34, 0x12, 0xCD, 0xAB})),
              Bytes({0x03, 4, 0x12, 0x34, 0xAB, 0xCD}));
    // The parsed request tells the answer how to group the bytes: here four at a time, where the D
    // registers above were turned in pairs.
    const ModbusRequest counters = ParseRequest(Bytes({0x03, 0x0E, 0xC8, 0x00, 4}));
    EXPECT_EQ(ReadAnswerPdu(counters, Bytes({0xA0, 0x86, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF})),
              Bytes({0x03, 8, 0x00, 0x01, 0x86, 0xA0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(Answers, WritesAndExceptions)
{
    // A single write is answered with the request itself, a multiple write with its first five
    // bytes only: function, address and quantity, without the byte count and data. An exception
    // sets the top bit of the function code, so 0x03 becomes 0x83.
    const QByteArray coil = Bytes({0x05, 0x08, 0x00, 0xFF, 0x00});
    EXPECT_EQ(WriteAnswerPdu(ParseRequest(coil), coil), coil);
    const QByteArray words = Bytes({0x10, 0x10, 0x64, 0x00, 2, 4, 0, 1, 0, 2});
    EXPECT_EQ(WriteAnswerPdu(ParseRequest(words), words), Bytes({0x10, 0x10, 0x64, 0x00, 2}));
    EXPECT_EQ(ExceptionPdu(0x03, kGatewayTargetFailed), Bytes({0x83, 0x0B}));
}

TEST(StationOfUnit, UnitsZeroAndTwoFiftyFiveAreTheDefaultStation)
{
    // With 3 as the default station, units 0 and 255 both give 3, and units from 1 to 247 name
    // their own station. 248 and 254 lie outside that range and give 0, which is no unit's own
    // station.
    const std::pair<int, int> cases[] = {{0, 3},     {255, 3}, {1, 1},  {3, 3},
                                         {247, 247}, {248, 0}, {254, 0}};
    for (const auto &[unit, station] : cases)
        EXPECT_EQ(StationOfUnit(unit, 3), station) << unit;
}

} // namespace
} // namespace dvphost
