#include "image/reply_validation.h"

#include "device/device_map.h"
#include "protocol/checksums.h"
#include "protocol/frame_entry.h"

namespace dvp {

namespace {

int DigitAt(const QByteArray &reply, int index)
{
    return HexToNibble(uint8_t(reply.at(index)));
}

// Masked, so lower-case digits count like upper-case ones.
int MessageByte(const QByteArray &reply, int j)
{
    return ((DigitAt(reply, 1 + 2 * j) << 4) + (DigitAt(reply, 2 + 2 * j) & 0xF)) & 0xFF;
}

// A good LRC proves only that the bytes arrived as sent: a reply of another
// station, to another function, or whose byte count does not describe its
// data answers some other request (or none).
bool AnswersFrame(const QByteArray &reply, int length, const ComFrame &frame, int function)
{
    const int messageBytes = (length - 5) / 2;
    if (messageBytes < 2 || MessageByte(reply, 0) != (frame.request.station & 0xFF))
        return false;
    if (function != kFunctionNone && MessageByte(reply, 1) != function)
        return false;
    if (frame.dataLength <= 0)
        return true;
    return messageBytes >= 3 && 2 * MessageByte(reply, 2) == length - kReadReplyOverhead;
}

} // namespace

int ValidateReply(const QByteArray &reply, int length, const ComFrame &frame, int function)
{
    // The host may leave CR and LF out of the array.
    if (length < 5 || length - 2 > int(reply.size()))
        return ReplyRejected;

    // Unmasked on purpose: a lower-case LRC digit (42 to 47) never matches.
    const int high = DigitAt(reply, length - 4);
    const int low = DigitAt(reply, length - 3);

    const int messageBytes = (length - 5) / 2;
    // Cut to its low byte, all the LRC uses, at every step: as a plain
    // running sum the compiler turns the digit lookups into slow gathers.
    int sum = 0;
    for (int j = 0; j < messageBytes; ++j)
        sum = (sum + MessageByte(reply, j)) & 0xFF;
    const int expected = LrcOfSum(sum);
    if (high != ((expected >> 4) & 0xF) || low != (expected & 0xF))
        return ReplyRejected;
    if (!AnswersFrame(reply, length, frame, function))
        return ReplyRejected;

    switch (frame.request.accessKind) {
    case AccessRead: return ReplyReadData;
    case AccessWrite: return ReplyNoData;
    default: return ReplyRejected;
    }
}

} // namespace dvp
