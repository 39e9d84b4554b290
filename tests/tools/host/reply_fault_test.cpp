#include "tools/host/line/link_backoff.h"
#include "tools/host/line/reply_fault.h"
#include "tools/host/presentation/status_text.h"

#include "host_frames.h"

#include <gtest/gtest.h>

namespace dvphost {
namespace {

using test::Frame;

const QByteArray kReadD0Two = Frame({0x01, 0x03, 0x10, 0x00, 0x00, 0x02});

TEST(ReplyFaultTest, NamesWhatIsWrongWithTheReplyToItsRequest)
{
    const QByteArray good = Frame({0x01, 0x03, 0x04, 0x00, 0x0B, 0x00, 0x0C});
    QByteArray badLrc = good;
    badLrc[good.size() - 3] = badLrc.at(good.size() - 3) == '0' ? '1' : '0';
    const struct {
        const char *name;
        QByteArray reply;
        ReplyFault::Kind kind;
        const char *words;
    } cases[] = {
        {"nothing", QByteArray(), ReplyFault::NoReply, "no reply"},
        {"sound", good, ReplyFault::None, ""},
        {"cut short", good.left(9), ReplyFault::Incomplete, "incomplete reply"},
        {"cut at a digit pair", good.left(11), ReplyFault::Incomplete, "incomplete reply"},
        {"bad checksum", badLrc, ReplyFault::BadChecksum, "bad checksum"},
        {"not hex", QByteArray(":01G30400000000F8\r\n"), ReplyFault::Garbled, "garbled reply"},
        {"NUL bytes", QByteArray(19, '\0'), ReplyFault::Garbled, "garbled reply"},
        {"zeros without LF", ':' + QByteArray(18, '0'), ReplyFault::ForeignStation,
         "reply from station 0"},
        {"other station", Frame({0x03, 0x03, 0x04, 0x00, 0x0B, 0x00, 0x0C}),
         ReplyFault::ForeignStation, "reply from station 3"},
        {"other station's exception", Frame({0x03, 0x83, 0x02}), ReplyFault::ForeignStation,
         "reply from station 3"},
        {"exception 02", Frame({0x01, 0x83, 0x02}), ReplyFault::PlcException,
         "PLC exception 02 (illegal data address)"},
        {"exception 04", Frame({0x01, 0x83, 0x04}), ReplyFault::PlcException,
         "PLC exception 04 (device failure)"},
        {"exception 0B", Frame({0x01, 0x83, 0x0B}), ReplyFault::PlcException,
         "PLC exception 0B (gateway target failed to respond)"},
        {"unnamed exception", Frame({0x01, 0x83, 0x7F}), ReplyFault::PlcException,
         "PLC exception 7F (unknown)"},
        {"LF alone", Frame({0x01, 0x03, 0x04, 0x00, 0x0B, 0x00, 0x0C}, "\n"), ReplyFault::NoCrLf,
         "reply ends without CR LF"},
        {"CR alone", Frame({0x01, 0x03, 0x04, 0x00, 0x0B, 0x00, 0x0C}, "\r"), ReplyFault::NoCrLf,
         "reply ends without CR LF"},
        {"exception to another function", Frame({0x01, 0x84, 0x02}), ReplyFault::WrongFunction,
         "wrong function 84"},
        {"function 04 for 03", Frame({0x01, 0x04, 0x04, 0x00, 0x0B, 0x00, 0x0C}),
         ReplyFault::WrongFunction, "wrong function 04"},
        {"byte count above the data", Frame({0x01, 0x03, 0x06, 0x00, 0x0B, 0x00, 0x0C}),
         ReplyFault::WrongByteCount, "wrong byte count"},
        {"byte count below the data", Frame({0x01, 0x03, 0x02, 0x00, 0x0B, 0x00, 0x0C}),
         ReplyFault::WrongByteCount, "wrong byte count"},
        {"no byte count", Frame({0x01, 0x03}), ReplyFault::WrongByteCount, "wrong byte count"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ReplyFault fault = ClassifyReply(kReadD0Two, false, c.reply);
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(FaultWords(fault), QLatin1String(c.words));
    }
}

TEST(ReplyFaultTest, OnlyExceptionsThatNoResendCanChangeAreFinal)
{
    for (int code : {0x01, 0x02, 0x03, 0x0A, 0x0B})
        EXPECT_TRUE(IsFinalException(code)) << code;
    for (int code : {0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x7F})
        EXPECT_FALSE(IsFinalException(code)) << code;
}

TEST(ReplyFaultTest, ALateReplyNamesHowLateAndTheTimeOut)
{
    ReplyFault late;
    late.kind = ReplyFault::LateReply;
    late.lateMs = 1320;
    late.timeoutMs = 1000;
    EXPECT_EQ(DescribeFailure(41, late),
              QStringLiteral("late reply (1.3 s after the request; --timeout 1000) (41)"));
    EXPECT_EQ(FaultKey(ReplyFault::LateReply), QStringLiteral("late-reply"));
}

TEST(ReplyFaultTest, BinaryRequestsNameTheirStationButNoFunction)
{
    // The variant's read of D100, station 2 at byte 4.
    const QByteArray request = QByteArray::fromHex("160000000200060000006400020000000000000000"
                                                   "00");
    EXPECT_EQ(ClassifyReply(request, true, Frame({0x01, 0x03, 0x02, 0x00, 0x07})).station, 1);
    EXPECT_EQ(ClassifyReply(request, true, Frame({0x02, 0x04, 0x02, 0x00, 0x07})).kind,
              ReplyFault::None);
    EXPECT_EQ(ClassifyReply(request, true, Frame({0x02, 0x81, 0x03})).kind,
              ReplyFault::PlcException);
}

TEST(ReplyFaultTest, NamesAnEchoAndAWriteReplyToAnotherRequest)
{
    const QByteArray bitsOfS768 = Frame({0x01, 0x01, 0x03, 0x00, 0x00, 0x18});
    const QByteArray writeD221 = Frame({0x01, 0x10, 0x10, 0xDD, 0x00, 0x01, 0x02, 0x12, 0x34});
    const QByteArray coilOn = Frame({0x01, 0x05, 0x05, 0x00, 0xFF, 0x00});
    // The variant's read of D100 and its write of D100 (access kind at byte 2).
    const QByteArray binaryRead = QByteArray::fromHex("160000000100060000006400010000000000"
                                                      "00000000");
    QByteArray binaryWrite = binaryRead;
    binaryWrite[2] = 1;
    const struct {
        const char *name;
        QByteArray request;
        bool binary;
        QByteArray reply;
        ReplyFault::Kind kind;
        const char *words;
    } cases[] = {
        {"echo of a bit read", bitsOfS768, false, bitsOfS768, ReplyFault::EchoOfRequest,
         "echo of the request"},
        {"echo of a write, cut", writeD221, false, writeD221.left(17), ReplyFault::EchoOfRequest,
         "echo of the request"},
        {"echo of a binary read, cut", binaryRead, true, binaryRead.left(15),
         ReplyFault::EchoOfRequest, "echo of the request"},
        {"a reply cut where it agrees with its request", bitsOfS768, false, bitsOfS768.left(7),
         ReplyFault::Incomplete, "incomplete reply"},
        {"write reply", writeD221, false, Frame({0x01, 0x10, 0x10, 0xDD, 0x00, 0x01}),
         ReplyFault::None, ""},
        {"write reply for D220", writeD221, false, Frame({0x01, 0x10, 0x10, 0xDC, 0x00, 0x01}),
         ReplyFault::WriteOtherAddress, "write reply for another address"},
        {"write reply for 2 registers", writeD221, false,
         Frame({0x01, 0x10, 0x10, 0xDD, 0x00, 0x02}), ReplyFault::WriteOtherQuantity,
         "write reply for another quantity"},
        {"coil write reply, the request itself", coilOn, false, coilOn, ReplyFault::None, ""},
        {"coil write reply for off", coilOn, false, Frame({0x01, 0x05, 0x05, 0x00, 0x00, 0x00}),
         ReplyFault::WriteOtherValue, "write reply for another value"},
        {"binary: write function for a read", binaryRead, true,
         Frame({0x01, 0x10, 0x00, 0x64, 0x00, 0x01}), ReplyFault::WrongFunction,
         "wrong function 10"},
        {"binary: read function for a write", binaryWrite, true,
         Frame({0x01, 0x03, 0x02, 0x00, 0x07}), ReplyFault::WrongFunction, "wrong function 03"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ReplyFault fault = ClassifyReply(c.request, c.binary, c.reply);
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(FaultWords(fault), QLatin1String(c.words));
    }
    EXPECT_EQ(FaultKey(ReplyFault::EchoOfRequest), QStringLiteral("echo"));
}

TEST(ReplyFaultTest, FailuresReadAsTheFaultWithTheDriversCode)
{
    ReplyFault foreign;
    foreign.kind = ReplyFault::ForeignStation;
    foreign.station = 3;
    EXPECT_EQ(DescribeFailure(11, foreign), QStringLiteral("reply from station 3 (11)"));
    EXPECT_EQ(DescribeFailure(41, ReplyFault()), QStringLiteral("no reply (41)"));
    ReplyFault lost;
    lost.kind = ReplyFault::LinkLost;
    lost.reason = QStringLiteral("The connection was closed");
    EXPECT_EQ(DescribeFailure(0, lost), QStringLiteral("link lost: The connection was closed"));
    EXPECT_EQ(FaultKey(ReplyFault::PlcException), QStringLiteral("plc-exception"));
}

TEST(LinkBackoffTest, WaitsOneSecondDoublingUpToThirty)
{
    const int expected[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
    for (int attempt = 0; attempt < 7; ++attempt)
        EXPECT_EQ(ReconnectDelayMs(attempt), expected[attempt]) << attempt;
    EXPECT_EQ(ReconnectDelayMs(1000), 30000);
}

} // namespace
} // namespace dvphost
