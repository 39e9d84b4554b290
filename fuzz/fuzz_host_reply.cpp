// The host's end of an exchange: a byte stream arriving in pieces is cut at
// the reply's end, and the reply is judged against the request it answers.
// Nothing may crash; the end, once found, must not move as more bytes come,
// the fault named must fit the reply, and for a Modbus ASCII request the
// host and the driver's reply check must agree: a checksum, station,
// function, byte count, echo or write field the host names as wrong is one
// the driver refuses, and a reply the driver takes is one the host finds
// nothing wrong with.
//
// Input: flags byte (bit 0 the request is of the binary variant), chunk size
// (1 + a byte), the expected reply length (int16, 0 or less: up to LF only),
// the request length (a byte) and its bytes, then the stream.
#include "image/reply_validation.h"
#include "input_reader.h"
#include "tools/host/line/reply_end.h"
#include "tools/host/line/reply_fault.h"
#include "tools/host/presentation/status_text.h"

#include <cstdlib>

namespace {

void Check(bool sound)
{
    if (!sound)
        std::abort();
}

// The frame entry the driver would have made for an ASCII request of
// station and function, expecting a reply of the length that came.
ComFrame FrameOf(const QByteArray &request, int station, int function, const QByteArray &reply)
{
    ComFrame frame{};
    const bool read = function >= 0x01 && function <= 0x04;
    frame.frame = request;
    frame.request.station = station;
    frame.request.accessKind = read ? 0 : 1;
    frame.dataLength = read ? int(reply.size()) - 11 : 0;
    return frame;
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

void CheckAgreement(const QByteArray &request, const QByteArray &reply,
                    const dvphost::ReplyFault &fault)
{
    using Kind = dvphost::ReplyFault::Kind;
    if (request.size() < 5 || request.at(0) != ':' || !reply.endsWith("\r\n"))
        return;
    for (int i = 1; i < 5; ++i) {
        if (!IsHex(request.at(i)))
            return;
    }
    const int station = request.mid(1, 2).toInt(nullptr, 16);
    const int function = request.mid(3, 2).toInt(nullptr, 16);
    // A broadcast has no reply to check.
    if (station == 0)
        return;
    const int verdict =
        dvp::ValidateReply(reply, int(reply.size()), FrameOf(request, station, function, reply),
                           dvp::FrameVariant::Ascii);
    const bool named = fault.kind == Kind::BadChecksum || fault.kind == Kind::ForeignStation
        || fault.kind == Kind::WrongFunction || fault.kind == Kind::WrongByteCount
        || fault.kind == Kind::EchoOfRequest || fault.kind == Kind::WriteOtherAddress
        || fault.kind == Kind::WriteOtherQuantity || fault.kind == Kind::WriteOtherValue;
    if (named)
        Check(verdict == dvp::ReplyRejected);
    // The driver does not look at whether digits are hex.
    if (verdict != dvp::ReplyRejected)
        Check(fault.kind == Kind::None || fault.kind == Kind::Garbled);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 8192)
        return 0;
    InputReader input(data, size);
    const bool binary = (input.UnsignedByte() & 1) != 0;
    const int chunk = 1 + input.UnsignedByte();
    const int replyLength = input.Short();
    const QByteArray request = input.Bytes(input.UnsignedByte());
    const QByteArray stream = input.Rest();

    QByteArray received;
    int end = -1;
    for (int at = 0; at < int(stream.size()) && end < 0; at += chunk) {
        received += stream.mid(at, chunk);
        end = dvphost::ReplyEnd(received, replyLength);
        Check(end == -1 || (end >= 1 && end <= int(received.size())));
        Check(end == -1 || replyLength <= 0 || end <= replyLength);
    }
    if (end >= 0) {
        // Whatever comes after the end belongs to no one.
        Check(dvphost::ReplyEnd(stream, replyLength) == end);
    }
    const QByteArray reply = end >= 0 ? received.left(end) : received;

    const dvphost::ReplyFault fault = dvphost::ClassifyReply(request, binary, reply);
    Check((fault.kind == dvphost::ReplyFault::NoReply) == reply.isEmpty());
    Check(fault.kind == dvphost::ReplyFault::None || !dvphost::FaultWords(fault).isEmpty());
    Check(fault.kind != dvphost::ReplyFault::ForeignStation
          || (fault.station >= 0 && fault.station <= 255));
    dvphost::DescribeFailure(11, fault);
    if (!binary)
        CheckAgreement(request, reply, fault);
    return 0;
}
