#include "image/reply_validation.h"

#include "device/device_map.h"

#include <gtest/gtest.h>

namespace {

using dvp::FrameVariant;
using dvp::ReplyNoData;
using dvp::ReplyReadData;
using dvp::ReplyRejected;

// The driver's read of one word from D0 of station 1, and its write of two
// registers at 0x0064.
const QByteArray kReadOneWord(":010310000001EB\r\n");
const QByteArray kWriteTwoRegisters(":011000640002040001000282\r\n");

struct Case {
    const char *what;
    QByteArray reply;
    int length; // -1: the size of the reply
    int station;
    int accessKind;
    QByteArray request; // the frame as sent
    int dataLength;     // of the frame; 0 for a write, whose reply has no byte count
    int expected;
    FrameVariant variant = FrameVariant::Ascii;
};

void Check(const Case &c)
{
    ComFrame frame{};
    frame.frame = c.request;
    frame.request.station = c.station;
    frame.request.accessKind = c.accessKind;
    frame.dataLength = c.dataLength;
    const int length = c.length < 0 ? int(c.reply.size()) : c.length;
    EXPECT_EQ(dvp::ValidateReply(c.reply, length, frame, c.variant), c.expected) << c.what;
}

// Bytes 01 03 02 00 01 sum to 7: station 1, function 03, 2 data bytes, LRC F9.
const QByteArray kValid(":0103020001F9\r\n");

TEST(ReplyValidation, ChecksTheLrcOverTheMessageBytes)
{
    const QByteArray &read = kReadOneWord;
    const Case cases[] = {
        {"read reply", kValid, -1, 1, 0, read, 4, ReplyReadData},
        {"write reply", ":01100064000289\r\n", -1, 1, 1, kWriteTwoRegisters, 0, ReplyNoData},
        {"unknown access kind", kValid, -1, 1, 5, read, 4, ReplyRejected},
        {"wrong LRC", ":0103020001F8\r\n", -1, 1, 0, read, 4, ReplyRejected},
        {"lower-case LRC digit", ":0103020001f9\r\n", -1, 1, 0, read, 4, ReplyRejected},
        {"upper-case data", ":010302ABCD82\r\n", -1, 1, 0, read, 4, ReplyReadData},
        {"lower-case data", ":010302abcd82\r\n", -1, 1, 0, read, 4, ReplyReadData},
        {"sum a multiple of 256", ":01030200FA00\r\n", -1, 1, 0, read, 4, ReplyReadData},
        {"array shorter than length - 2", ":0103020001F9", 16, 1, 0, read, 4, ReplyRejected},
        {"CR and LF left out", ":0103020001F9", 15, 1, 0, read, 4, ReplyReadData},
        {"LF left out", ":0103020001F9\r", 15, 1, 0, read, 4, ReplyReadData},
        {"length below 5", ":00\r\n", 4, 1, 0, read, 4, ReplyRejected},
        {"nothing received", "", 0, 0, 1, kWriteTwoRegisters, 0, ReplyRejected},
        // Digit values follow HexToNibble unmasked: "@" counts as 0, a byte
        // above 0x7F as its code less 55.
        {"LRC digit \"@\" for 0", ":01030200FA@0\r\n", -1, 1, 0, read, 4, ReplyReadData},
        {"LRC digit with the high bit set",
         ":01030200FA\xB0"
         "0\r\n",
         -1, 1, 0, read, 4, ReplyRejected},
    };
    for (const Case &c : cases)
        Check(c);
}

// Each reply has a good LRC over its own bytes.
TEST(ReplyValidation, RejectsTheAnswerToAnotherRequest)
{
    const QByteArray &read = kReadOneWord;
    const QByteArray &write = kWriteTwoRegisters;
    const QByteArray coilOn(":01050500FF00F6\r\n");
    const QByteArray bitsOfS768(":010103000018E3\r\n");
    const QByteArray binaryRead =
        QByteArray::fromHex("160000000100060000000000010000000000000000") + '\x1E';
    const FrameVariant binary = FrameVariant::Binary;
    const Case cases[] = {
        {"other station", ":0203020001F8\r\n", -1, 1, 0, read, 4, ReplyRejected},
        {"station 0", ":0003020001FA\r\n", -1, 1, 0, read, 4, ReplyRejected},
        {"station by its low 8 bits", kValid, -1, 257, 0, read, 4, ReplyReadData},
        {"function 04 for 03", ":0104020001F8\r\n", -1, 1, 0, read, 4, ReplyRejected},
        {"byte count 4 for 2 data bytes", ":0103040001F7\r\n", -1, 1, 0, read, 4, ReplyRejected},
        {"byte count and data of 2 for 4 asked", kValid, -1, 1, 0, read, 8, ReplyRejected},
        {"no start character", "X0103020001F9\r\n", -1, 1, 0, read, 4, ReplyRejected},
        {"LF, CR", ":0103020001F9\n\r", -1, 1, 0, read, 4, ReplyRejected},
        {"no CR", ":0103020001F9\n\n", -1, 1, 0, read, 4, ReplyRejected},
        {"coil write reply to a register write", ":01050064FF0097\r\n", -1, 1, 1, write, 0,
         ReplyRejected},
        {"write reply of another station", ":02100064000288\r\n", -1, 1, 1, write, 0,
         ReplyRejected},
        {"write reply for another address", ":01100065000288\r\n", -1, 1, 1, write, 0,
         ReplyRejected},
        {"write reply for another quantity", ":0110006400018A\r\n", -1, 1, 1, write, 0,
         ReplyRejected},
        {"write reply without its request", ":01100064000289\r\n", -1, 1, 1, "", 0, ReplyRejected},
        {"coil write reply for the other value", ":010505000000F5\r\n", -1, 1, 1, coilOn, 0,
         ReplyRejected},
        {"coil write reply, its request byte for byte", coilOn, -1, 1, 1, coilOn, 0, ReplyNoData},
        // Three groups from S768: the echo even has the byte count asked for.
        {"echo of a bit read", bitsOfS768, -1, 1, 0, bitsOfS768, 6, ReplyRejected},
        {"echo of a register write, cut", write.left(17), -1, 1, 1, write, 0, ReplyRejected},
        {"binary: no function named, any read function", ":0104020001F8\r\n", -1, 1, 0, binaryRead,
         4, ReplyReadData, binary},
        {"binary: write function for a read", ":0110020001EC\r\n", -1, 1, 0, binaryRead, 4,
         ReplyRejected, binary},
        {"binary: byte count checked", ":0103040001F7\r\n", -1, 1, 0, binaryRead, 4, ReplyRejected,
         binary},
        {"binary: exception reply", ":0183027A\r\n", -1, 1, 0, binaryRead, 4, ReplyRejected,
         binary},
        {"binary: a write's reply, any write function", ":010F006400028A\r\n", -1, 1, 1, binaryRead,
         0, ReplyNoData, binary},
        {"binary: read reply for a write", ":01030400010002F5\r\n", -1, 1, 1, binaryRead, 0,
         ReplyRejected, binary},
        {"no station at all", ":00\r\n", -1, 0, 0, binaryRead, 0, ReplyRejected, binary},
    };
    for (const Case &c : cases)
        Check(c);
}

} // namespace
