#include "image/reply_validation.h"

#include <gtest/gtest.h>

namespace {

using dvp::ValidateReply;

VarRequest RequestTo(int station, int accessKind)
{
    VarRequest request{};
    request.station = station;
    request.accessKind = accessKind;
    return request;
}

TEST(ReplyValidation, ChecksTheLrcOverTheMessageBytesOnly)
{
    struct Case {
        const char *what;
        QByteArray reply;
        int length; // -1: the size of the reply
        int station;
        int accessKind;
        int expected;
    };
    const QByteArray valid(":0103020001F9\r\n"); // bytes 01 03 02 00 01 sum to 7
    const Case cases[] = {
        {"read reply", valid, -1, 1, 0, dvp::ReplyReadData},
        {"write reply", valid, -1, 1, 1, dvp::ReplyNoData},
        {"unknown access kind", valid, -1, 1, 5, dvp::ReplyRejected},
        {"wrong LRC", ":0103020001F8\r\n", -1, 1, 0, dvp::ReplyRejected},
        {"lower-case LRC digit", ":0103020001f9\r\n", -1, 1, 0, dvp::ReplyRejected},
        {"upper-case data", ":010302ABCD82\r\n", -1, 1, 0, dvp::ReplyReadData},
        {"lower-case data", ":010302abcd82\r\n", -1, 1, 0, dvp::ReplyReadData},
        {"sum a multiple of 256", ":01030200FA00\r\n", -1, 1, 0, dvp::ReplyReadData},
        {"array shorter than length - 2", ":0103020001F9", 16, 1, 0, dvp::ReplyRejected},
        {"CR and LF left out", ":0103020001F9", 15, 1, 0, dvp::ReplyReadData},
        {"length below 5", ":00\r\n", 4, 1, 0, dvp::ReplyRejected},
        {"shortest frame, no message bytes", ":00\r\n", 5, 1, 0, dvp::ReplyReadData},
        {"nothing from station 0", "garbage", 0, 0, 0, dvp::ReplyNoData},
        {"nothing from station 0, empty array", "", 0, 0, 1, dvp::ReplyNoData},
        {"nothing from station 1", "", 0, 1, 0, dvp::ReplyRejected},
        {"wrong start character", "X0103020001F9\r\n", -1, 1, 0, dvp::ReplyReadData},
        {"other station, own LRC", ":0203020001F8\r\n", -1, 1, 0, dvp::ReplyReadData},
        // Digit values follow HexToNibble unmasked: "@" counts as 0, a byte
        // above 0x7F as its code less 55.
        {"LRC digit \"@\" for 0", ":01030200FA@0\r\n", -1, 1, 0, dvp::ReplyReadData},
        {"LRC digit with the high bit set", ":01030200FA\xB0" "0\r\n", -1, 1, 0,
         dvp::ReplyRejected},
    };
    for (const Case &c : cases) {
        const int length = c.length < 0 ? int(c.reply.size()) : c.length;
        EXPECT_EQ(ValidateReply(c.reply, length, RequestTo(c.station, c.accessKind)), c.expected)
            << c.what;
    }
}

} // namespace
