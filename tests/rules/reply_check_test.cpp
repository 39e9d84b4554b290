#include "rules/reply_check.h"
#include "rules/reply_form.h"

#include <gtest/gtest.h>

namespace {

using dvp::FrameVariant;
using Reason = dvp::ReplyReason;

// The driver's read of one word from D0 of station 1, and its write of two
// registers at 0x0064.
const QByteArray kReadOneWord(":010310000001EB\r\n");
const QByteArray kWriteTwoRegisters(":011000640002040001000282\r\n");
// A length of -1 in a case: the size of the reply.
constexpr int kHeld = -1;
// The frame's reply length, unless a case says: the length that came.
constexpr int kAsCame = -1000;

struct Case {
    const char *what;
    QByteArray reply;
    int length;
    int station;
    int accessKind;
    QByteArray request; // the frame as sent
    int dataLength;     // of the frame; 0 for a write, whose reply has no byte count
    Reason expected;
    FrameVariant variant = FrameVariant::Ascii;
    int replyLength = kAsCame;
};

void Check(const Case &c)
{
    ComFrame frame{};
    frame.frame = c.request;
    frame.request.station = c.station;
    frame.request.accessKind = c.accessKind;
    frame.dataLength = c.dataLength;
    const int length = c.length == kHeld ? int(c.reply.size()) : c.length;
    frame.replyLength = c.replyLength == kAsCame ? length : c.replyLength;
    EXPECT_EQ(dvp::CheckReply(c.reply, length, frame, c.variant).reason, c.expected) << c.what;
}

// Bytes 01 03 02 00 01 sum to 7: station 1, function 03, 2 data bytes, LRC F9.
const QByteArray kValid(":0103020001F9\r\n");

TEST(ReplyCheck, HoldsTheEnvelopeAndTheLrcOverTheMessageBytes)
{
    const QByteArray &read = kReadOneWord;
    const Case cases[] = {
        {"read reply", kValid, kHeld, 1, 0, read, 4, Reason::None},
        {"write reply", ":01100064000289\r\n", kHeld, 1, 1, kWriteTwoRegisters, 0, Reason::None},
        {"unknown access kind", kValid, kHeld, 1, 5, read, 4, Reason::UncheckedRequest},
        {"wrong LRC", ":0103020001F8\r\n", kHeld, 1, 0, read, 4, Reason::BadChecksum},
        {"lower-case LRC digit", ":0103020001f9\r\n", kHeld, 1, 0, read, 4, Reason::BadChecksum},
        {"upper-case data", ":010302ABCD82\r\n", kHeld, 1, 0, read, 4, Reason::None},
        {"lower-case data", ":010302abcd82\r\n", kHeld, 1, 0, read, 4, Reason::None},
        {"sum a multiple of 256", ":01030200FA00\r\n", kHeld, 1, 0, read, 4, Reason::None},
        {"array shorter than length - 2", ":0103020001F9", 16, 1, 0, read, 4, Reason::Incomplete},
        {"CR and LF left out", ":0103020001F9", 15, 1, 0, read, 4, Reason::None},
        {"LF left out", ":0103020001F9\r", 15, 1, 0, read, 4, Reason::None},
        {"length below 5", ":00\r\n", 4, 1, 0, read, 4, Reason::Incomplete},
        {"a negative length", kValid, -7, 1, 0, read, 4, Reason::Incomplete},
        {"nothing received", "", 0, 1, 0, read, 4, Reason::NoReply},
        {"a broadcast, unanswered", "", 0, 0, 1, kWriteTwoRegisters, 0, Reason::None},
        {"a broadcast by its low 8 bits", "", 0, 256, 1, kWriteTwoRegisters, 0, Reason::None},
        {"cut short", kValid.left(9), kHeld, 1, 0, read, 4, Reason::Incomplete, FrameVariant::Ascii,
         15},
        {"as long as asked, without CR LF", kValid.left(13) + "00", kHeld, 1, 0, read, 4,
         Reason::NoCrLf},
        {"cut short, any length asked", kValid.left(9), kHeld, 1, 0, read, 4, Reason::Incomplete,
         FrameVariant::Ascii, dvp::kAnyReplyLength},
        {"LF alone", ":0103020001F9\n", kHeld, 1, 0, read, 4, Reason::NoCrLf},
        {"CR alone", ":0103020001F9\r", kHeld, 1, 0, read, 4, Reason::NoCrLf},
        {"LF, CR", ":0103020001F9\n\r", kHeld, 1, 0, read, 4, Reason::NoCrLf},
        {"no CR", ":0103020001F9\n\n", kHeld, 1, 0, read, 4, Reason::NoCrLf},
        {"no start character", "X0103020001F9\r\n", kHeld, 1, 0, read, 4, Reason::Garbled},
        {"NUL bytes", QByteArray(15, '\0'), kHeld, 1, 0, read, 4, Reason::Garbled},
        {"not hex, and a checksum that fails", ":01G3020001F8\r\n", kHeld, 1, 0, read, 4,
         Reason::Garbled},
        // Digit values follow HexToNibble: "@" counts as 0, "G" in the
        // message as 16, of which the low nibble is kept; a byte above 0x7F
        // as its code less 55.
        {"LRC digit \"@\" for 0", ":01030200FA@0\r\n", kHeld, 1, 0, read, 4, Reason::None},
        {"message digit \"G\" for 0", ":0103020G01F9\r\n", kHeld, 1, 0, read, 4, Reason::None},
        {"LRC digit with the high bit set",
         ":01030200FA\xB0"
         "0\r\n",
         kHeld, 1, 0, read, 4, Reason::Garbled},
        {"a length other than the frame's", kValid, kHeld, 1, 0, read, 4, Reason::WrongLength,
         FrameVariant::Ascii, 17},
        {"any length, as the frame asks", kValid, kHeld, 1, 0, read, 4, Reason::None,
         FrameVariant::Ascii, dvp::kAnyReplyLength},
    };
    for (const Case &c : cases)
        Check(c);
}

// Each reply has a good LRC over its own bytes.
TEST(ReplyCheck, NamesTheAnswerToAnotherRequest)
{
    const QByteArray &read = kReadOneWord;
    const QByteArray &write = kWriteTwoRegisters;
    const QByteArray coilOn(":01050500FF00F6\r\n");
    const QByteArray bitsOfS768(":010103000018E3\r\n");
    const QByteArray binaryRead =
        QByteArray::fromHex("160000000100060000000000010000000000000000") + '\x1E';
    const FrameVariant binary = FrameVariant::Binary;
    const Case cases[] = {
        {"other station", ":0203020001F8\r\n", kHeld, 1, 0, read, 4, Reason::ForeignStation},
        {"station 0", ":0003020001FA\r\n", kHeld, 1, 0, read, 4, Reason::ForeignStation},
        {"station by its low 8 bits", kValid, kHeld, 257, 0, read, 4, Reason::None},
        {"function 04 for 03", ":0104020001F8\r\n", kHeld, 1, 0, read, 4, Reason::WrongFunction},
        {"exception 02", ":0183027A\r\n", kHeld, 1, 0, read, 4, Reason::PlcException},
        {"exception to another function", ":01840279\r\n", kHeld, 1, 0, read, 4,
         Reason::WrongFunction},
        {"exception flag in a reply of another length", ":018302000179\r\n", kHeld, 1, 0, read, 4,
         Reason::WrongFunction},
        {"byte count 4 for 2 data bytes", ":0103040001F7\r\n", kHeld, 1, 0, read, 4,
         Reason::WrongByteCount},
        {"byte count and data of 2 for 4 asked", kValid, kHeld, 1, 0, read, 8,
         Reason::WrongByteCount},
        {"no byte count", ":0103FC\r\n", kHeld, 1, 0, read, 4, Reason::WrongByteCount},
        {"station alone", ":01FF\r\n", kHeld, 1, 0, read, 4, Reason::WrongLength},
        {"coil write reply to a register write", ":01050064FF0097\r\n", kHeld, 1, 1, write, 0,
         Reason::WrongFunction},
        {"write reply of another station", ":02100064000288\r\n", kHeld, 1, 1, write, 0,
         Reason::ForeignStation},
        {"write reply for another address", ":01100065000288\r\n", kHeld, 1, 1, write, 0,
         Reason::WriteOtherAddress},
        {"write reply for another quantity", ":0110006400018A\r\n", kHeld, 1, 1, write, 0,
         Reason::WriteOtherQuantity},
        {"write reply, longer", ":0110006400020089\r\n", kHeld, 1, 1, write, 0,
         Reason::WrongLength},
        {"write reply without its request", ":01100064000289\r\n", kHeld, 1, 1, "", 0,
         Reason::WrongFunction},
        {"write reply to a request cut after its function", ":01100064000289\r\n", kHeld, 1, 1,
         write.left(9), 0, Reason::UncheckedRequest},
        {"coil write reply for the other value", ":010505000000F5\r\n", kHeld, 1, 1, coilOn, 0,
         Reason::WriteOtherValue},
        {"coil write reply, its request byte for byte", coilOn, kHeld, 1, 1, coilOn, 0,
         Reason::None},
        // Three groups from S768: the echo even has the byte count asked for.
        {"echo of a bit read", bitsOfS768, kHeld, 1, 0, bitsOfS768, 6, Reason::EchoOfRequest},
        {"echo of a register write, cut", write.left(17), kHeld, 1, 1, write, 0,
         Reason::EchoOfRequest},
        {"echo, cut before it tells", bitsOfS768.left(7), kHeld, 1, 0, bitsOfS768, 6,
         Reason::Incomplete, FrameVariant::Ascii, 17},
        {"binary: no function named, any read function", ":0104020001F8\r\n", kHeld, 1, 0,
         binaryRead, 4, Reason::None, binary},
        {"binary: write function for a read", ":0110020001EC\r\n", kHeld, 1, 0, binaryRead, 4,
         Reason::WrongFunction, binary},
        {"binary: byte count checked", ":0103040001F7\r\n", kHeld, 1, 0, binaryRead, 4,
         Reason::WrongByteCount, binary},
        {"binary: exception reply", ":0183027A\r\n", kHeld, 1, 0, binaryRead, 4,
         Reason::PlcException, binary},
        {"binary: a write's reply, any write function", ":010F006400028A\r\n", kHeld, 1, 1,
         binaryRead, 0, Reason::None, binary},
        {"binary: read reply for a write", ":01030400010002F5\r\n", kHeld, 1, 1, binaryRead, 0,
         Reason::WrongFunction, binary},
        {"binary: echo, cut", binaryRead.left(15), kHeld, 1, 0, binaryRead, 4,
         Reason::EchoOfRequest, binary},
        {"no station at all", ":00\r\n", kHeld, 0, 0, binaryRead, 0, Reason::WrongLength, binary},
    };
    for (const Case &c : cases)
        Check(c);
}

TEST(ReplyCheck, CarriesWhatItNamesOfTheReply)
{
    ComFrame frame{};
    frame.frame = kReadOneWord;
    frame.request.station = 1;
    frame.replyLength = 15;
    frame.dataLength = 4;
    const auto check = [&](const char *reply) {
        return dvp::CheckReply(reply, int(qstrlen(reply)), frame, FrameVariant::Ascii);
    };
    EXPECT_EQ(check(":0203020001F8\r\n").station, 2);
    EXPECT_EQ(check(":0104020001F8\r\n").function, 0x04);
    EXPECT_EQ(check(":0183027A\r\n").exception, 0x02);
    EXPECT_EQ(check(":01830B71\r\n").exception, 0x0B);
}

} // namespace
