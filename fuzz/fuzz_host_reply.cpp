// The host's end of an exchange: a byte stream arriving in pieces is cut at
// the reply's end, and the reply is judged against the request it answers.
// Nothing may crash; the end, once found, must not move as more bytes come,
// and the fault named must fit the reply.
//
// Input: flags byte (bit 0 the request is of the binary variant), chunk size
// (1 + a byte), the expected reply length (int16, 0 or less: up to LF only),
// the request length (a byte) and its bytes, then the stream.
#include "input_reader.h"
#include "tools/host/reply_end.h"
#include "tools/host/reply_fault.h"
#include "tools/host/status_text.h"

#include <cstdlib>

namespace {

void Check(bool sound)
{
    if (!sound)
        std::abort();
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
    Check(fault.kind != dvphost::ReplyFault::ForeignStation || (fault.station >= 0 && fault.station <= 255));
    dvphost::DescribeFailure(11, fault);
    return 0;
}
