// Arbitrary replies against arbitrary frame fields: the reply check, decoding in
// both forms of the register copy, and the host's stores and fetches with
// the same request, must never crash or touch memory outside the image.
//
// Input: flags byte (bit 0 multi-station, bit 1 received length given,
// bit 2 data offset and length given, bit 3 request frame given, bit 4 the
// binary variant), station, access kind and device type (one signed byte
// each), start (int32), then the optional int32 fields in that order, all
// little-endian, then the request frame (a length byte and its bytes) when
// given; the rest is the reply.
#include "image/data_access.h"
#include "image/reply_decoding.h"
#include "input_reader.h"
#include "rules/reply_check.h"

#include <cstddef>
#include <cstdint>

namespace {

dvp::RegisterImage image;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    InputReader input(data, size);
    const int32_t flags = input.Byte();
    ComFrame frame{};
    frame.request.station = input.Byte();
    frame.request.accessKind = input.Byte();
    frame.request.deviceType = input.Byte();
    frame.request.start = input.Int();
    const int32_t givenLength = (flags & 2) ? input.Int() : 0;
    const int32_t givenOffset = (flags & 4) ? input.Int() : 0;
    const int32_t givenDataLength = (flags & 4) ? input.Int() : 0;
    frame.frame = (flags & 8) ? input.Bytes(input.UnsignedByte()) : QByteArray();
    const dvp::FrameVariant variant = dvp::FrameVariantOf(flags & 16);
    const QByteArray reply = input.Rest();
    const bool multiStation = (flags & 1) != 0;

    const int length = (flags & 2) ? givenLength : int(reply.size());
    frame.dataOffset = (flags & 4) ? givenOffset : 7;
    frame.dataLength = (flags & 4) ? givenDataLength : int(reply.size()) - 11;
    frame.replyLength = length;
    dvp::StationRegisterList store;

    dvp::CheckReply(reply, length, frame, variant);
    dvp::DecodeReply(reply, frame, multiStation, image, store);

    // The reply's own bytes as a host write of the same request.
    VarRequest write = frame.request;
    write.count = frame.dataLength;
    write.valueBytes = reply;
    dvp::ApplyWriteToImage(write, multiStation, image, store);
    QByteArray out = reply.left(8);
    dvp::FetchRegisterData(write.deviceType, write.start, write.station, write.count, multiStation,
                           image, store, out);
    return 0;
}
