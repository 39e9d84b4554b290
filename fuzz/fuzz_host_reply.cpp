// The host's end of an exchange against the driver's: a request of either
// variant comes from the driver, a byte stream arriving in pieces is taken
// apart into frames and the reply, and the reply is judged by the host and by
// DataCom. Nothing may crash; the reply taken must not depend on how the
// bytes were cut into pieces;
// the fault named must fit the reply; and the host names no fault exactly
// when the driver accepts the reply.
//
// Input: flags byte (bit 0 the binary variant, bit 1 the reply is cut at LF
// only, bits 2 to 4 the request: see kRequests, bit 5 a broadcast in
// multi-station mode, which only a write can be), chunk size (1 + a byte),
// then the stream.
#include "driver/delta_dvp_series.h"
#include "input_reader.h"
#include "tests/support/request_builder.h"
#include "tools/host/line/reply_reception.h"
#include "tools/host/line/reply_fault.h"
#include "tools/host/line/status_codes.h"
#include "tools/host/presentation/status_text.h"

#include <cstdlib>
#include <iterator>
#include <memory>

namespace {

void Check(bool sound)
{
    if (!sound)
        std::abort();
}

struct Ask {
    int deviceType;
    const char *address; // of a read; empty for a write
    int start;           // of a write
    int count;
    QByteArray values; // of a write
};

const Ask kRequests[] = {
    {DevD, "0", 0, 1, QByteArray()},         {DevM, "0", 0, 16, QByteArray()},
    {DevCV32, "200", 0, 2, QByteArray()},    {DevD, "", 221, 1, QByteArray("\x34\x12", 2)},
    {DevY, "", 0, 1, QByteArray("\x01", 1)}, {DevD, "", 300, 2, QByteArray("\x01\x00\x02\x00", 4)},
};

void Queue(Delta_DVP_Series &driver, const Ask &ask, int station)
{
    if (ask.values.isEmpty()) {
        ReadVarItem item{};
        item.deviceType = uint8_t(ask.deviceType);
        item.station = uint8_t(station);
        item.addressText = QLatin1String(ask.address);
        item.count = ask.count;
        const QList<ReadVarItem> items{item};
        driver.ReCreatReadVarList(&items);
        return;
    }
    const VarRequest write =
        Request(ask.deviceType, ask.start, ask.count, station).Write(ask.values);
    driver.AddListWriteVar(&write, AddAsGiven);
}

// The reply taken from stream, fed chunk bytes at a time, all at one
// moment, then the wait run out.
QByteArray Received(const QByteArray &request, int replyLength, const QByteArray &stream, int chunk)
{
    constexpr int kWaitMs = 1000;
    dvphost::LineLearning learning;
    dvphost::ReceptionSetup setup;
    setup.request = request;
    setup.replyLength = replyLength;
    setup.waitMs = kWaitMs;
    setup.stripEcho = true;
    dvphost::ReplyReception reception(setup, 0, learning);
    for (int at = 0; at < int(stream.size()) && !reception.next(0).done; at += chunk)
        reception.feed(stream.mid(at, chunk), 0);
    Check(reception.next(kWaitMs).done);
    const QByteArray reply = reception.reply();
    Check(replyLength <= 0 || reply.size() <= replyLength);
    Check(reply.isEmpty() || reply.startsWith(':'));
    return reply;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 8192)
        return 0;
    InputReader input(data, size);
    const int flags = input.UnsignedByte();
    const int chunk = 1 + input.UnsignedByte();
    const QByteArray stream = input.Rest();

    ComInfo info{};
    info.MaxBlockLength = 32;
    info.Station = 1;
    info.FrameVariant = flags & 1;
    const bool broadcast = (flags & 32) != 0;
    info.MultiStation = broadcast ? 1 : 0;
    // Its register image is too large for the stack.
    const auto driver = std::make_unique<Delta_DVP_Series>();
    driver->SetComInfo(&info);
    Queue(*driver, kRequests[((flags >> 2) & 7) % std::size(kRequests)], broadcast ? 0 : 1);
    const ComFrame *frame = driver->ComCommunication();
    if (!frame)
        return 0;
    const ComFrame asked = *frame;
    const int replyLength = (flags & 2) ? 0 : asked.replyLength;

    const QByteArray request = asked.frame.left(asked.sendLength);
    const QByteArray reply = Received(request, replyLength, stream, chunk);
    Check(reply == Received(request, replyLength, stream, int(stream.size()) + 1));

    const dvphost::ReplyFault fault =
        dvphost::ClassifyReply(asked, dvp::FrameVariantOf(info.FrameVariant), reply);
    // Silence is a broadcast's success.
    Check((fault.kind == dvphost::ReplyFault::NoReply) == (reply.isEmpty() && !broadcast));
    Check(fault.kind == dvphost::ReplyFault::None || !dvphost::FaultWords(fault).isEmpty());
    Check(fault.kind != dvphost::ReplyFault::ForeignStation
          || (fault.station >= 0 && fault.station <= 255));
    const VarRequest *result = driver->DataCom(&reply, int32_t(reply.size()));
    Check(result != nullptr);
    Check((fault.kind == dvphost::ReplyFault::None) == dvphost::IsAccepted(result->status));
    dvphost::DescribeFailure(result->status, fault);
    return 0;
}
