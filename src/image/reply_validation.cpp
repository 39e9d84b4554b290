#include "image/reply_validation.h"

#include "protocol/checksums.h"

namespace dvp {

namespace {

int DigitAt(const QByteArray &reply, int index)
{
    return HexToNibble(uint8_t(reply.at(index)));
}

} // namespace

int ValidateReply(const QByteArray &reply, int length, const VarRequest &request)
{
    // Nothing comes back from a broadcast to station 0.
    if (request.station == 0 && length == 0)
        return ReplyNoData;
    // The host may leave CR and LF out of the array.
    if (length < 5 || length - 2 > int(reply.size()))
        return ReplyRejected;

    // Unmasked on purpose: a lower-case LRC digit (42 to 47) never matches.
    const int high = DigitAt(reply, length - 4);
    const int low = DigitAt(reply, length - 3);

    const int messageBytes = (length - 5) / 2;
    unsigned sum = 0; // unsigned: a huge reply wraps instead of overflowing
    for (int j = 0; j < messageBytes; ++j) {
        // Masked, so lower-case data digits count like upper-case ones.
        const int byte = (DigitAt(reply, 1 + 2 * j) << 4) + (DigitAt(reply, 2 + 2 * j) & 0xF);
        sum += unsigned(byte) & 0xFF;
    }
    const int expected = LrcOfSum(int(sum & 0xFF));
    if (high != ((expected >> 4) & 0xF) || low != (expected & 0xF))
        return ReplyRejected;

    switch (request.accessKind) {
    case 0: return ReplyReadData;
    case 1: return ReplyNoData;
    default: return ReplyRejected;
    }
}

} // namespace dvp
