#include "tools/sim/plc_answer.h"

#include "sim_frames.h"
#include "support/no_device.h"

#include <gtest/gtest.h>

namespace dvpsim {
namespace {

using test::Ascii;
using test::Binary;
using test::Hex;

class PlcAnswerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlcMemory one;
        one.setValue(Area::D, 0, 0x1234);
        one.setValue(Area::D, 100, 0x000A);
        one.setValue(Area::D, 101, 0xFFFF);
        one.setValue(Area::D, 4095, 0x0FFF);
        one.setValue(Area::D, 4096, 0x1000);
        one.setValue(Area::D, 9999, 0x270F);
        one.setBit(Area::X, 0, true);
        one.setBit(Area::X, 15, true); // X17
        one.setBit(Area::M, 1536, true);
        one.setBit(Area::S, 0, true);
        one.setBit(Area::T, 10, true);
        one.setValue(Area::TV, 10, 0x0055);
        one.setValue(Area::CV, 199, 0x0199);
        one.setValue(Area::CV32, 0, 300);
        one.setValue(Area::CV32, 1, 0xDEADBEEF);
        line.insert(1, one);
        line.insert(2, PlcMemory());
    }

    PlcLine line;
};

struct AsciiCase {
    const char *what;
    const char *request; // message bytes, hex
    const char *reply;   // reply message bytes, hex; "" when silent
};

TEST_F(PlcAnswerTest, AnswersModbusAsciiRequests)
{
    const AsciiCase cases[] = {
        {"D0", "010310000001", "0103021234"},
        {"D100..D101", "010310640002", "010304000AFFFF"},
        {"D4095 last of the low segment", "01031FFF0001", "0103020FFF"},
        {"D4096 first of the high segment", "010390000001", "0103021000"},
        {"D9999 last", "0103A70F0001", "010302270F"},
        {"D4095..D4096 crosses the segments", "01031FFF0002", "018302"},
        {"past D9999", "0103A70F0002", "018302"},
        {"X0..X17 only by 0x02", "010204000010", "0102020180"},
        {"X by 0x01", "010104000010", "018102"},
        {"Y by 0x02", "010205000008", "018202"},
        {"S0 at 0x0000", "010100000008", "01010101"},
        {"M1536 at 0xB000", "0101B0000008", "01010101"},
        {"M1535..M1536 leaves the low segment", "01010DF80010", "018102"},
        {"T10 contact shares 0x060A", "0101060A0001", "01010101"},
        {"TV10 value shares 0x060A", "0103060A0001", "0103020055"},
        {"CV199 last 16-bit counter", "01030EC70001", "0103020199"},
        {"CV199..C200 mixes widths", "01030EC70002", "018302"},
        {"C200..C201 4 bytes per counter", "01030EC80002", "0103080000012CDEADBEEF"},
        {"C255 last counter", "01030EFF0001", "01030400000000"},
        {"past C255", "01030EFF0002", "018302"},
        {"gap between devices", "010320000001", "018302"},
        {"no registers", "010310000000", "018303"},
        {"126 registers", "01031000007E", "018303"},
        {"2001 bits", "0101080007D1", "018103"},
        {"short read", "0103100000", "018303"},
        {"unknown function", "010410000001", "018401"},
        {"Y5 on", "01050505FF00", "01050505FF00"},
        {"coil value neither on nor off", "010505051234", "018503"},
        {"X not written", "01050400FF00", "018502"},
        {"D100 single register", "01061064ABCD", "01061064ABCD"},
        {"half of a 32-bit counter", "01060EC80001", "018602"},
        {"M0..M9", "010F0800000A02FF03", "010F0800000A"},
        {"coil byte count mismatch", "010F0800000A01FF", "018F03"},
        {"D100..D101 multiple", "0110106400020412345678", "011010640002"},
        {"register byte count mismatch", "01101064000202AAAA", "019003"},
        {"124 registers without data", "01101064007C00", "019003"},
        {"C200 written as two registers", "01100EC800020456781234", "01100EC80002"},
        {"odd registers for a 32-bit counter", "01100EC8000306000100020003", "019003"},
        {"station 2 answers for itself", "020310000001", "0203020000"},
        {"station 3 is not on the line", "030310000001", ""},
    };
    for (const AsciiCase &c : cases) {
        SetUp();
        const QByteArray expected = *c.reply ? Ascii(c.reply) : QByteArray();
        EXPECT_EQ(Answer(line, Ascii(c.request)), expected) << c.what;
    }
}

TEST_F(PlcAnswerTest, QuantityLimitsHoldUpToTheirLastElement)
{
    // Every request fits its device, so only the quantity can refuse it.
    const auto zeros = [](int bytes) { return QByteArray(2 * bytes, '0'); };
    const struct {
        const char *what;
        QByteArray request; // message bytes, hex
        QByteArray reply;
    } cases[] = {
        {"125 registers from D4096", "01039000007D", "0103FA1000" + zeros(248)},
        {"126 registers", "01039000007E", "018303"},
        {"2000 bits from M1536", "0101B00007D0", "0101FA01" + zeros(249)},
        {"2001 bits", "0101B00007D1", "018103"},
        {"1968 coils", "010FB00007B0F6" + zeros(246), "010FB00007B0"},
        {"1969 coils", "010FB00007B1F7" + zeros(247), "018F03"},
        {"123 registers", "01109000007BF6" + zeros(246), "01109000007B"},
        {"124 registers", "01109000007CF8" + zeros(248), "019003"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Answer(line, Ascii(c.request.constData())), Ascii(c.reply.constData())) << c.what;
}

TEST_F(PlcAnswerTest, WritesLandInTheDevicesTheyName)
{
    Answer(line, Ascii("01050505FF00"));
    Answer(line, Ascii("0105B1D0FF00")); // M2000
    Answer(line, Ascii("01061064ABCD"));
    Answer(line, Ascii("010F0800000A02FF03"));
    Answer(line, Ascii("011093880001020102")); // D5000
    Answer(line, Ascii("01100EC800020456781234"));
    const PlcMemory &m = line[1];
    EXPECT_TRUE(m.bit(Area::Y, 5));
    EXPECT_TRUE(m.bit(Area::M, 2000));
    EXPECT_EQ(m.value(Area::D, 100), 0xABCDu);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(m.bit(Area::M, i)) << i;
    EXPECT_FALSE(m.bit(Area::M, 10));
    EXPECT_EQ(m.value(Area::D, 5000), 0x0102u);
    EXPECT_EQ(m.value(Area::CV32, 0), 0x12345678u);
    EXPECT_FALSE(line[2].bit(Area::Y, 5));
}

TEST_F(PlcAnswerTest, StaysSilentOnBrokenFrames)
{
    QByteArray badLrc = Ascii("010310000001");
    badLrc[13] = badLrc[13] == '0' ? '1' : '0';
    const QByteArray silent[] = {
        badLrc,
        ":010310000001EB\n",   // no CR
        ":010310000001E\r\n",  // odd digit count
        ":01031000G001EB\r\n", // not a digit
        ":01FE\r\n",           // no function
        Ascii("010310000001").mid(1),
        QByteArray(),
    };
    for (const QByteArray &frame : silent)
        EXPECT_TRUE(Answer(line, frame).isEmpty()) << frame.toHex().constData();
}

TEST_F(PlcAnswerTest, AcceptsTheDriversOwnFrames)
{
    // Lower-case digits are tolerated, the LRC of a sum of 256 is "00".
    EXPECT_EQ(Answer(line, ":010310000001EB\r\n"), Ascii("0103021234"));
    EXPECT_EQ(Answer(line, ":010310000001eb\r\n"), Ascii("0103021234"));
    EXPECT_EQ(Answer(line, ":01031FDC000100\r\n"), Ascii("0103020000"));
}

TEST_F(PlcAnswerTest, BroadcastExecutesOnEveryStationWithoutReply)
{
    EXPECT_TRUE(Answer(line, Ascii("00061064ABCD")).isEmpty());
    EXPECT_TRUE(Answer(line, Binary(1, 0, 1, 7, 1, Hex("01"))).isEmpty());
    for (int station : {1, 2}) {
        EXPECT_EQ(line[station].value(Area::D, 100), 0xABCDu) << station;
        EXPECT_TRUE(line[station].bit(Area::Y, 7)) << station;
    }
}

TEST_F(PlcAnswerTest, AnswersBinaryFramesInAsciiReplies)
{
    // The driver's own read frame of D100..D109 with request tag 5.
    const QByteArray driverRead = Hex("1600000501000600000064000A000000000000000090");
    const QByteArray reply = Answer(line, driverRead);
    ASSERT_EQ(reply.size(), 51);
    EXPECT_EQ(reply.mid(0, 7), ":010314");
    EXPECT_EQ(reply.mid(7, 8), "000AFFFF");
    EXPECT_EQ(reply, Ascii(QByteArray("010314000AFFFF" + QByteArray(32, '0')).constData()));

    const QByteArray driverWrite = Hex("180001000100060000000000010000000000000000341267");
    EXPECT_EQ(Answer(line, driverWrite).size(), 17);
    EXPECT_EQ(line[1].value(Area::D, 0), 0x1234u);

    struct Case {
        const char *what;
        QByteArray frame;
        QByteArray reply;
    };
    const Case cases[] = {
        {"X0..X17 in two groups", Binary(0, 1, 0, 0, 2), Ascii("0102020180")},
        {"M1536.. one group", Binary(0, 1, 2, 1536, 1), Ascii("01010101")},
        {"M4088 last group", Binary(0, 1, 2, 4088, 1), Ascii("01010100")},
        {"M4088 two groups", Binary(0, 1, 2, 4088, 2), Ascii("018102")},
        {"C200 counted in words", Binary(0, 1, 9, 0, 2), Ascii("0103040000012C")},
        {"three words: 1.5 counters", Binary(0, 1, 9, 0, 3), Ascii("0103060000012CDEAD")},
        {"TV10", Binary(0, 1, 7, 10, 1), Ascii("0103020055")},
        {"count 0", Binary(0, 1, 6, 0, 0), Ascii("018303")},
        {"D past the end", Binary(0, 1, 6, 9999, 2), Ascii("018302")},
        {"negative start", Binary(0, 1, 6, -1, 1), Ascii("018302")},
        {"unknown device type", Binary(0, 1, kNoDevice, 0, 1), Ascii("018302")},
        {"unknown access kind", Binary(5, 1, 6, 0, 1), Ascii("018301")},
        {"X not written", Binary(1, 1, 0, 0, 1, Hex("01")), Ascii("018F02")},
        {"Y3 on", Binary(1, 1, 1, 3, 1, Hex("01")), Ascii("010F00030001")},
        {"C200 from 4 value bytes", Binary(1, 1, 9, 0, 2, Hex("78563412")), Ascii("011000000002")},
        {"one word of a counter", Binary(1, 1, 9, 0, 1, Hex("7856")), Ascii("019003")},
        {"other station", Binary(0, 3, 6, 0, 1), QByteArray()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Answer(line, c.frame), c.reply) << c.what;
    EXPECT_TRUE(line[1].bit(Area::Y, 3));
    EXPECT_EQ(line[1].value(Area::CV32, 0), 0x12345678u);

    QByteArray badSum = driverRead;
    badSum[21] = char(badSum.at(21) + 1);
    EXPECT_TRUE(Answer(line, badSum).isEmpty());
    EXPECT_TRUE(Answer(line, driverRead.left(21)).isEmpty());
}

TEST_F(PlcAnswerTest, BinaryWritesSkipMissingValueBytes)
{
    Answer(line, Binary(1, 1, 6, 100, 2, Hex("3412")));
    EXPECT_EQ(line[1].value(Area::D, 100), 0x1234u);
    EXPECT_EQ(line[1].value(Area::D, 101), 0xFFFFu);
}

TEST_F(PlcAnswerTest, ExceptionInjectionNamesTheRequestsFunction)
{
    EXPECT_EQ(AnswerWithException(line, Ascii("020310000001"), 4), Ascii("028304"));
    EXPECT_EQ(AnswerWithException(line, Binary(1, 1, 2, 0, 1, Hex("01")), 4), Ascii("018F04"));
    EXPECT_TRUE(AnswerWithException(line, Ascii("030310000001"), 4).isEmpty());
    EXPECT_TRUE(AnswerWithException(line, Ascii("00061064ABCD"), 4).isEmpty());
    EXPECT_EQ(line[2].value(Area::D, 0), 0u);
}

TEST(PlcMemoryTest, KeepsEachAreaInItsOwnRangeAndWidth)
{
    PlcMemory memory;
    memory.setValue(Area::D, 9999, 0x12345);
    memory.setValue(Area::D, 10000, 7);
    memory.setValue(Area::CV32, 55, 0x89ABCDEF);
    memory.setValue(Area::CV32, 56, 1);
    memory.setBit(Area::M, -1, true);
    memory.setValue(Area::Y, 3, 5);
    EXPECT_EQ(memory.value(Area::D, 9999), 0x2345u);
    EXPECT_EQ(memory.value(Area::D, 10000), 0u);
    EXPECT_EQ(memory.value(Area::CV32, 55), 0x89ABCDEFu);
    EXPECT_EQ(memory.value(Area::CV32, 56), 0u);
    EXPECT_FALSE(memory.bit(Area::M, -1));
    EXPECT_EQ(memory.value(Area::Y, 3), 1u);
}

} // namespace
} // namespace dvpsim
