#include "image/reply_validation.h"

#include "device/device_map.h"

#include <gtest/gtest.h>

namespace {

using dvp::kFunctionNone;
using dvp::ReplyNoData;
using dvp::ReplyReadData;
using dvp::ReplyRejected;

constexpr int kRead = 0x03;
constexpr int kWrite = 0x10;

struct Case {
    const char *what;
    QByteArray reply;
    int length; // -1: the size of the reply
    int station;
    int accessKind;
    int function;   // the one the frame named
    int dataLength; // of the frame; 0 for a write, whose reply has no byte count
    int expected;
};

void Check(const Case &c)
{
    ComFrame frame{};
    frame.request.station = c.station;
    frame.request.accessKind = c.accessKind;
    frame.dataLength = c.dataLength;
    const int length = c.length < 0 ? int(c.reply.size()) : c.length;
    EXPECT_EQ(dvp::ValidateReply(c.reply, length, frame, c.function), c.expected) << c.what;
}

// Bytes 01 03 02 00 01 sum to 7: station 1, function 03, 2 data bytes, LRC F9.
const QByteArray kValid(":0103020001F9\r\n");

TEST(ReplyValidation, ChecksTheLrcOverTheMessageBytes)
{
    const Case cases[] = {
        {"read reply", kValid, -1, 1, 0, kRead, 4, ReplyReadData},
        {"write reply", ":01100064000289\r\n", -1, 1, 1, kWrite, 0, ReplyNoData},
        {"unknown access kind", kValid, -1, 1, 5, kRead, 4, ReplyRejected},
        {"wrong LRC", ":0103020001F8\r\n", -1, 1, 0, kRead, 4, ReplyRejected},
        {"lower-case LRC digit", ":0103020001f9\r\n", -1, 1, 0, kRead, 4, ReplyRejected},
        {"upper-case data", ":010302ABCD82\r\n", -1, 1, 0, kRead, 4, ReplyReadData},
        {"lower-case data", ":010302abcd82\r\n", -1, 1, 0, kRead, 4, ReplyReadData},
        {"sum a multiple of 256", ":01030200FA00\r\n", -1, 1, 0, kRead, 4, ReplyReadData},
        {"array shorter than length - 2", ":0103020001F9", 16, 1, 0, kRead, 4, ReplyRejected},
        {"CR and LF left out", ":0103020001F9", 15, 1, 0, kRead, 4, ReplyReadData},
        {"length below 5", ":00\r\n", 4, 1, 0, kRead, 4, ReplyRejected},
        {"nothing received", "", 0, 0, 1, kWrite, 0, ReplyRejected},
        {"wrong start character", "X0103020001F9\r\n", -1, 1, 0, kRead, 4, ReplyReadData},
        // Digit values follow HexToNibble unmasked: "@" counts as 0, a byte
        // above 0x7F as its code less 55.
        {"LRC digit \"@\" for 0", ":01030200FA@0\r\n", -1, 1, 0, kRead, 4, ReplyReadData},
        {"LRC digit with the high bit set",
         ":01030200FA\xB0"
         "0\r\n",
         -1, 1, 0, kRead, 4, ReplyRejected},
    };
    for (const Case &c : cases)
        Check(c);
}

// Each reply has a good LRC over its own bytes.
TEST(ReplyValidation, RejectsTheAnswerToAnotherRequest)
{
    const Case cases[] = {
        {"other station", ":0203020001F8\r\n", -1, 1, 0, kRead, 4, ReplyRejected},
        {"station 0", ":0003020001FA\r\n", -1, 1, 0, kRead, 4, ReplyRejected},
        {"station by its low 8 bits", kValid, -1, 257, 0, kRead, 4, ReplyReadData},
        {"function 04 for 03", ":0104020001F8\r\n", -1, 1, 0, kRead, 4, ReplyRejected},
        {"no function named, none checked", ":0104020001F8\r\n", -1, 1, 0, kFunctionNone, 4,
         ReplyReadData},
        {"byte count 4 for 2 data bytes", ":0103040001F7\r\n", -1, 1, 0, kRead, 4, ReplyRejected},
        {"byte count checked without a function", ":0103040001F7\r\n", -1, 1, 0, kFunctionNone, 4,
         ReplyRejected},
        {"exception reply without a function", ":0183027A\r\n", -1, 1, 0, kFunctionNone, 4,
         ReplyRejected},
        {"no station at all", ":00\r\n", -1, 0, 0, kFunctionNone, 0, ReplyRejected},
        {"coil write reply to a register write", ":01050064FF0097\r\n", -1, 1, 1, kWrite, 0,
         ReplyRejected},
        {"write reply of another station", ":02100064000288\r\n", -1, 1, 1, kWrite, 0,
         ReplyRejected},
    };
    for (const Case &c : cases)
        Check(c);
}

} // namespace
