// The host and the driver judge every reply alike: for requests of both
// variants, the frame the driver gives is answered by the simulated PLC, the
// answer is changed into one reply shape after another, and the host's
// fault, from the frame entry it keeps, is None exactly when DataCom
// accepts the reply.
#include "tools/host/line/reply_fault.h"
#include "tools/host/line/status_codes.h"

#include "support/host_fixture.h"

#include <gtest/gtest.h>

namespace dvphost {
namespace {

// Each request is one bit, so that a shape can name in one mask all the requests it applies to.
// Ask() takes a single one of them, not a mask.
enum Request : unsigned {
    ReadWord = 1u << 0, // D0, which holds 1: ":0103020001F9"
    ReadBits = 1u << 1, // M0 to M15
    WriteRegister = 1u << 2,
    WriteCoil = 1u << 3,
    BinaryRead = 1u << 4,
    BinaryWrite = 1u << 5,
};
// The groups follow what a reply looks like: a read's carries a byte count and data, a write's an
// address and a quantity or value.
constexpr unsigned kReads = ReadWord | ReadBits | BinaryRead;
constexpr unsigned kAsciiWrites = WriteRegister | WriteCoil;
constexpr unsigned kWrites = kAsciiWrites | BinaryWrite;
constexpr unsigned kAscii = ReadWord | ReadBits | kAsciiWrites;
constexpr unsigned kEvery = kReads | kWrites;

// The message bytes of an ASCII frame, and the frame of message bytes.
QByteArray MessageOf(const QByteArray &frame)
{
    // Drops the colon in front and the last four characters, LRC and CR LF. Of the 15 characters
    // of a one-register reply the 10 in the middle remain, which are 5 bytes. The frame must be
    // complete, or digits of the message are lost.
    return QByteArray::fromHex(frame.mid(1, frame.size() - 5));
}

QByteArray Framed(const QByteArray &message)
{
    // The LRC is the two's complement of the sum in one byte: 01 + 03 + 02 + 00 + 01 is 07, which
    // gives F9.
    int sum = 0;
    for (char byte : message)
        sum += quint8(byte);
    return ':' + (message + char(-sum & 0xFF)).toHex().toUpper() + "\r\n";
}

// Changes one byte and computes the LRC anew, so that the reply is wrong in that byte alone and is
// not refused for its checksum first.
QByteArray WithByte(const QByteArray &reply, int at, int value)
{
    QByteArray message = MessageOf(reply);
    message[at] = char(value);
    return Framed(message);
}

// Keeps the station of the reply but takes the function byte as it is passed in, so the caller has
// to set the top bit.
QByteArray Exception(const QByteArray &reply, int function, int code)
{
    return Framed(MessageOf(reply).left(1) + char(function) + char(code));
}

int FunctionOf(const QByteArray &reply)
{
    // Goes through quint8 because a plain char of 0x80 or more may turn negative.
    return quint8(MessageOf(reply).at(1));
}

using Shaping = QByteArray (*)(const QByteArray &answer, const QByteArray &request);

// One way of changing the right answer, with the fault the host has to name for it. The request is
// passed to make as well, for the shapes that are made out of it.
struct Shape {
    const char *name;
    unsigned requests; // the requests it is a shape of a reply to
    Shaping make;
    ReplyFault::Kind kind;
};

// The order does not matter, since each shape meets a new driver. "The request itself" leaves out
// the coil write because its right reply has the same bytes as its request. An ASCII register
// write is answered in 17 characters, so its request cut there ends within the data, with no LRC
// or line end, and must still be named an echo.
const Shape kShapes[] = {
    {"as answered", kEvery, [](const QByteArray &a, const QByteArray &) { return a; },
     ReplyFault::None},
    {"nothing", kEvery, [](const QByteArray &, const QByteArray &) { return QByteArray(); },
     ReplyFault::NoReply},
    {"lower-case LRC digits", ReadWord,
     [](const QByteArray &a, const QByteArray &) {
         // The last four characters are the LRC and CR LF. ReadWord's LRC is F9, which has a
         // letter to change; an LRC of digits alone would stay as it was and the reply would be
         // right.
         return a.left(a.size() - 4) + a.mid(a.size() - 4).toLower();
     },
     ReplyFault::BadChecksum},
    {"lower-case message digits", kEvery,
     [](const QByteArray &a, const QByteArray &) {
         // The LRC keeps its upper case, since lower-case digits there are a fault of their own.
         return a.left(a.size() - 4).toLower() + a.mid(a.size() - 4);
     },
     ReplyFault::None},
    {"\"@\" for a digit 0", kEvery,
     [](const QByteArray &a, const QByteArray &) {
         QByteArray reply = a;
         reply[1] = '@'; // the station's high digit
         return reply;
     },
     ReplyFault::None},
    {"a digit gone wrong in the LRC", kEvery,
     [](const QByteArray &a, const QByteArray &) {
         QByteArray reply = a;
         // Puts another digit there whatever it was: '0' becomes '1' and the rest become '0'.
         reply[a.size() - 3] = a.at(a.size() - 3) == '0' ? '1' : '0';
         return reply;
     },
     ReplyFault::BadChecksum},
    {"no start character", kEvery,
     [](const QByteArray &a, const QByteArray &) { return 'X' + a.mid(1); }, ReplyFault::Garbled},
    {"cut in its LRC", kEvery,
     [](const QByteArray &a, const QByteArray &) { return a.left(a.size() - 3); },
     ReplyFault::Incomplete},
    {"LF alone", kEvery,
     [](const QByteArray &a, const QByteArray &) { return a.left(a.size() - 2) + '\n'; },
     ReplyFault::NoCrLf},
    {"CR alone", kEvery,
     [](const QByteArray &a, const QByteArray &) { return a.left(a.size() - 1); },
     ReplyFault::NoCrLf},
    {"another station's", kEvery,
     [](const QByteArray &a, const QByteArray &) { return WithByte(a, 0, 2); },
     ReplyFault::ForeignStation},
    {"exception 02", kEvery,
     [](const QByteArray &a, const QByteArray &) {
         // An exception carries the function of the request with the top bit set: 0x03 comes back
         // as 0x83.
         return Exception(a, FunctionOf(a) | 0x80, 0x02);
     },
     ReplyFault::PlcException},
    {"exception 06", kEvery,
     [](const QByteArray &a, const QByteArray &) {
         return Exception(a, FunctionOf(a) | 0x80, 0x06);
     },
     ReplyFault::PlcException},
    // The binary variant's requests name no function: any read function's
    // exception answers a read.
    {"exception to another function", kAscii,
     [](const QByteArray &a, const QByteArray &) {
         // The XOR changes the function whatever it is, 0x03 to 0x04 or 0x10 to 0x17, and the top
         // bit still makes the reply an exception.
         return Exception(a, (FunctionOf(a) ^ 0x07) | 0x80, 0x02);
     },
     ReplyFault::WrongFunction},
    {"another function", kEvery,
     [](const QByteArray &a, const QByteArray &) { return WithByte(a, 1, 0x2B); },
     ReplyFault::WrongFunction},
    {"a byte count one more", kReads,
     [](const QByteArray &a, const QByteArray &) {
         // The count now claims one byte more than the data that follow, under a right LRC.
         return WithByte(a, 2, quint8(MessageOf(a).at(2)) + 1);
     },
     ReplyFault::WrongByteCount},
    {"a data byte more", kReads,
     [](const QByteArray &a, const QByteArray &) {
         QByteArray message = MessageOf(a);
         // Count and data grow together, so the reply agrees with itself and only a comparison
         // with the request shows that it is too long.
         message[2] = char(message.at(2) + 1);
         return Framed(message + '\x00');
     },
     ReplyFault::WrongByteCount},
    {"a byte more", kWrites,
     [](const QByteArray &a, const QByteArray &) { return Framed(MessageOf(a) + '\x00'); },
     ReplyFault::WrongLength},
    {"the request itself", kEvery & ~WriteCoil,
     [](const QByteArray &, const QByteArray &r) { return r; }, ReplyFault::EchoOfRequest},
    {"the request cut where the reply ends", WriteRegister | BinaryWrite,
     [](const QByteArray &a, const QByteArray &r) { return r.left(a.size()); },
     ReplyFault::EchoOfRequest},
    {"a write reply for another address", kAsciiWrites,
     [](const QByteArray &a, const QByteArray &) {
         // Byte 3 is the low half of the address: D221 is 0x10DD and becomes 0x10DE.
         return WithByte(a, 3, quint8(MessageOf(a).at(3)) + 1);
     },
     ReplyFault::WriteOtherAddress},
    // Its request names no address: nothing of a write reply is compared.
    {"binary: a write reply for another address", BinaryWrite,
     [](const QByteArray &a, const QByteArray &) {
         return WithByte(a, 3, quint8(MessageOf(a).at(3)) + 1);
     },
     ReplyFault::None},
    {"a write reply for another quantity", WriteRegister,
     [](const QByteArray &a, const QByteArray &) { return WithByte(a, 5, 2); },
     ReplyFault::WriteOtherQuantity},
    {"a write reply for another value", WriteCoil,
     [](const QByteArray &a, const QByteArray &) { return WithByte(a, 4, 0x00); },
     ReplyFault::WriteOtherValue},
};

// Gives each reply its own driver with a single request waiting, so that the next frame from
// ComCommunication() is the one asked for and no earlier reply plays a part.
class ReplyAgreementTest : public HostFixture {
protected:
    // A new driver with the one request queued.
    void Ask(Request request)
    {
        // Set ahead of RenewDriver(), so that the new driver finds the variant in place. The test
        // hands the same field to ClassifyReply, which keeps both sides on one variant.
        info.FrameVariant = (request & (BinaryRead | BinaryWrite)) ? 1 : 0;
        RenewDriver();
        // With 1 in D0 the reply to ReadWord ends in the LRC F9, on which the lower-case shapes
        // depend.
        Plc().setValue(dvpsim::Area::D, 0, 1);
        switch (request) {
        case ReadWord:
        case BinaryRead: Rebuild({Item(DevD, QStringLiteral("0"), 1)}); break;
        case ReadBits: Rebuild({Item(DevM, QStringLiteral("0"), 16)}); break;
        case WriteRegister:
        case BinaryWrite: AddWrite(DevD, 221, Words({0x1234}), 1); break;
        case WriteCoil: AddWrite(DevY, 0, QByteArray(1, '\x01'), 1); break;
        }
    }
};

TEST_F(ReplyAgreementTest, TheHostNamesAFaultExactlyWhenTheDriverRefusesTheReply)
{
    for (Request request :
         {ReadWord, ReadBits, WriteRegister, WriteCoil, BinaryRead, BinaryWrite}) {
        for (const Shape &shape : kShapes) {
            // Passes over shapes that make no sense for this request, such as a changed byte count
            // in the reply to a write.
            if ((shape.requests & request) == 0)
                continue;
            SCOPED_TRACE(testing::Message() << "request " << request << ", " << shape.name);
            Ask(request);
            const ComFrame *frame = driver->ComCommunication();
            ASSERT_NE(frame, nullptr);
            // A copy, so that the host's judgement rests on an entry of its own and not on what
            // the driver holds.
            const ComFrame asked = *frame;
            const QByteArray sent = asked.frame.left(asked.sendLength);
            // The right answer is made first and then changed, so "as answered" also proves that
            // the untouched answer is accepted.
            const QByteArray reply = shape.make(dvpsim::Answer(line, sent), sent);
            const dvphost::ReplyFault fault =
                ClassifyReply(asked, dvp::FrameVariantOf(info.FrameVariant), reply);
            const VarRequest *result = driver->DataCom(&reply, int32_t(reply.size()));
            ASSERT_NE(result, nullptr);
            // This is the agreement itself. It would also hold if both sides refused for unlike
            // reasons, or if both were wrong in the same way, which is why the kind of fault is
            // compared with the table as well.
            EXPECT_EQ(fault.kind == dvphost::ReplyFault::None, IsAccepted(result->status))
                << reply.toStdString() << " status " << result->status << ", host "
                << FaultWords(fault).toStdString();
            EXPECT_EQ(fault.kind, shape.kind) << reply.toStdString();
        }
    }
}

// The one reply the two checkers once told apart.
TEST_F(ReplyAgreementTest, ALowerCaseLrcIsABadChecksumToBoth)
{
    Ask(ReadWord);
    const ComFrame asked = *driver->ComCommunication();
    const QByteArray reply(":0103020001f9\r\n");
    EXPECT_EQ(FaultWords(ClassifyReply(asked, dvp::FrameVariant::Ascii, reply)),
              QStringLiteral("bad checksum"));
    EXPECT_FALSE(IsAccepted(driver->DataCom(&reply, int32_t(reply.size()))->status));
    const QByteArray upper(":0103020001F9\r\n");
    // The simulated PLC answers with the upper-case frame, so the refused reply differs from a
    // right one in nothing but the case of its LRC.
    EXPECT_EQ(dvpsim::Answer(line, asked.frame), upper);
}

// No station answers a broadcast: its silence is the success, and a reply
// is held to the request like any other.
TEST_F(ReplyAgreementTest, ABroadcastIsAnsweredBySilence)
{
    const struct {
        const char *name;
        QByteArray reply;
        dvphost::ReplyFault::Kind kind;
    } cases[] = {
        {"nothing", QByteArray(), dvphost::ReplyFault::None},
        {"a write reply from station 0", Framed(QByteArray::fromHex("001010DD0001")),
         dvphost::ReplyFault::None},
        {"a write reply from station 1", Framed(QByteArray::fromHex("011010DD0001")),
         dvphost::ReplyFault::ForeignStation},
    };
    info.MultiStation = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RenewDriver();
        // Has to hold before the next line, which uses the result of ComCommunication() without a
        // check for null.
        ASSERT_EQ(AddWrite(DevD, 221, Words({0x1234}), 1, 0, 0), 1);
        const ComFrame asked = *driver->ComCommunication();
        const dvphost::ReplyFault fault = ClassifyReply(asked, dvp::FrameVariant::Ascii, c.reply);
        const VarRequest *result = driver->DataCom(&c.reply, int32_t(c.reply.size()));
        // Silence is None here, while the same empty reply to a request for one station is NoReply
        // in kShapes. The reply from station 1 is foreign although address and quantity are right.
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(fault.kind == dvphost::ReplyFault::None, IsAccepted(result->status));
    }
}

} // namespace
} // namespace dvphost
