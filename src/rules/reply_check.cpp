#include "rules/reply_check.h"

#include "rules/checksums.h"
#include "rules/function_codes.h"
#include "rules/reply_form.h"
#include "rules/stations.h"

#include <algorithm>
#include <cstring>

namespace dvp {

namespace {

// Station, function, address and a 16-bit field: what a write reply repeats.
constexpr int kWriteEchoBytes = 6;
constexpr int kAsciiRequestHead = 1 + 2 * kWriteEchoBytes;
// The shortest frame: ":", the LRC, CR LF.
constexpr int kEmptyFrameLength = 5;

int DigitAt(const QByteArray &text, int index)
{
    return HexToNibble(uint8_t(text.at(index)));
}

// Masked, so lower-case digits count like upper-case ones.
int MessageByte(const QByteArray &text, int j)
{
    return ((DigitAt(text, 1 + 2 * j) << 4) + (DigitAt(text, 2 + 2 * j) & 0xF)) & 0xFF;
}

ReplyCheck Refused(ReplyReason reason)
{
    ReplyCheck check;
    check.reason = reason;
    return check;
}

// ":" first, CR LF last; a host may leave CR and LF out of the array. A
// reply without its line end is cut short, unless it has come whole.
ReplyReason EnvelopeFault(const QByteArray &reply, int length, const ComFrame &frame)
{
    const int held = int(reply.size());
    if (length < kEmptyFrameLength || length - 2 > held)
        return held > 0 && reply.at(0) != ':' ? ReplyReason::Garbled : ReplyReason::Incomplete;
    if (reply.at(0) != ':')
        return ReplyReason::Garbled;
    const bool cr = held <= length - 2 || reply.at(length - 2) == '\r';
    const bool lf = held <= length - 1 || reply.at(length - 1) == '\n';
    if (cr && lf)
        return ReplyReason::None;
    const char last = reply.at(std::min(length, held) - 1);
    if (last == '\n' || last == '\r')
        return ReplyReason::NoCrLf;
    const bool whole = frame.replyLength != kAnyReplyLength && length >= frame.replyLength;
    return whole ? ReplyReason::NoCrLf : ReplyReason::Incomplete;
}

bool LrcMatches(const QByteArray &reply, int length)
{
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
    return high == ((expected >> 4) & 0xF) && low == (expected & 0xF);
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A checksum that fails over characters that are not digits at all is noise
// rather than a digit gone wrong.
ReplyReason ChecksumFault(const QByteArray &reply, int length)
{
    for (int i = 1; i <= length - 3; ++i) {
        if (!IsHexDigit(reply.at(i)))
            return ReplyReason::Garbled;
    }
    return ReplyReason::BadChecksum;
}

bool FunctionAnswers(int function, const ComFrame &frame, FrameVariant variant)
{
    switch (variant) {
    case FrameVariant::Ascii:
        return frame.frame.size() >= 5 && function == MessageByte(frame.frame, 1);
    case FrameVariant::Binary:
        return frame.request.accessKind == AccessRead ? IsReadFunction(function)
                                                      : IsWriteFunction(function);
    }
    return false;
}

bool IsExceptionTo(int function, int length, const ComFrame &frame, FrameVariant variant)
{
    return length == kExceptionReplyLength && (function & kExceptionFlag) != 0
        && FunctionAnswers(function & ~kExceptionFlag, frame, variant);
}

// Address and quantity, or address and value, as the request named them.
ReplyReason WriteFieldsFault(const QByteArray &reply, int length, const ComFrame &frame)
{
    if (length != kWriteReplyLength)
        return ReplyReason::WrongLength;
    if (frame.frame.size() < kAsciiRequestHead)
        return ReplyReason::UncheckedRequest;
    for (int j = 2; j < 4; ++j) {
        if (MessageByte(reply, j) != MessageByte(frame.frame, j))
            return ReplyReason::WriteOtherAddress;
    }
    for (int j = 4; j < kWriteEchoBytes; ++j) {
        if (MessageByte(reply, j) != MessageByte(frame.frame, j))
            return IsSingleWriteFunction(MessageByte(frame.frame, 1))
                ? ReplyReason::WriteOtherValue
                : ReplyReason::WriteOtherQuantity;
    }
    return ReplyReason::None;
}

// A good LRC proves only that the bytes arrived as sent: a reply of another
// station, to another function, or whose fields are not the request's
// answers some other request (or none).
ReplyCheck FieldsFault(const QByteArray &reply, int length, const ComFrame &frame,
                       FrameVariant variant)
{
    const int messageBytes = (length - 5) / 2;
    if (messageBytes >= 1 && MessageByte(reply, 0) != StationOnWire(frame.request.station)) {
        ReplyCheck check = Refused(ReplyReason::ForeignStation);
        check.station = MessageByte(reply, 0);
        return check;
    }
    const bool read = frame.request.accessKind == AccessRead;
    if (messageBytes < 2)
        return Refused(ReplyReason::WrongLength);
    const int function = MessageByte(reply, 1);
    if (IsExceptionTo(function, length, frame, variant)) {
        ReplyCheck check = Refused(ReplyReason::PlcException);
        check.exception = MessageByte(reply, 2);
        return check;
    }
    if (!FunctionAnswers(function, frame, variant)) {
        ReplyCheck check = Refused(ReplyReason::WrongFunction);
        check.function = function;
        return check;
    }
    if (messageBytes < 3)
        return Refused(read ? ReplyReason::WrongByteCount : ReplyReason::WrongLength);
    if (read) {
        const int count = 2 * MessageByte(reply, 2);
        const bool asked = count == frame.dataLength && count == length - kReadReplyOverhead;
        return Refused(asked ? ReplyReason::None : ReplyReason::WrongByteCount);
    }
    if (variant == FrameVariant::Binary)
        return {};
    return Refused(WriteFieldsFault(reply, length, frame));
}

// A single write's reply is its request byte for byte.
bool IsSingleWrite(const ComFrame &frame, FrameVariant variant)
{
    return variant == FrameVariant::Ascii && frame.frame.size() >= 5
        && IsSingleWriteFunction(MessageByte(frame.frame, 1));
}

// The line's echo of the request: its first characters, as far as a reply
// of the received length reaches.
bool IsEcho(const QByteArray &reply, int length, const ComFrame &frame, FrameVariant variant)
{
    if (length > frame.frame.size() || IsSingleWrite(frame, variant))
        return false;
    const int compared = std::min(length, int(reply.size()));
    return std::memcmp(reply.constData(), frame.frame.constData(), size_t(compared)) == 0;
}

// An echo is named before anything else once it holds more of the request
// than a reply repeats by design: a write reply repeats an ASCII request's
// first 13 characters, and its LRC may match the next two by chance; a reply
// repeats nothing of a binary request.
bool IsTellingEcho(const QByteArray &reply, int length, const ComFrame &frame, FrameVariant variant)
{
    const int telling = variant == FrameVariant::Ascii ? kWriteReplyLength : 1;
    return std::min(length, int(reply.size())) >= std::min(int(frame.frame.size()), telling);
}

bool LengthAsked(int length, const ComFrame &frame)
{
    return length == frame.replyLength || frame.replyLength == kAnyReplyLength;
}

} // namespace

ReplyCheck CheckReply(const QByteArray &reply, int length, const ComFrame &frame,
                      FrameVariant variant)
{
    if (length == 0)
        return Refused(IsBroadcastStation(frame.request.station) ? ReplyReason::None
                                                                 : ReplyReason::NoReply);
    if (frame.request.accessKind != AccessRead && frame.request.accessKind != AccessWrite)
        return Refused(ReplyReason::UncheckedRequest);
    const bool echo = length > 0 && IsEcho(reply, length, frame, variant);
    if (echo && IsTellingEcho(reply, length, frame, variant))
        return Refused(ReplyReason::EchoOfRequest);
    const ReplyReason envelope = EnvelopeFault(reply, length, frame);
    if (envelope != ReplyReason::None)
        return Refused(envelope);
    if (!LrcMatches(reply, length))
        return Refused(ChecksumFault(reply, length));
    const ReplyCheck fields = FieldsFault(reply, length, frame, variant);
    if (fields.reason != ReplyReason::None)
        return fields;
    if (!LengthAsked(length, frame))
        return Refused(ReplyReason::WrongLength);
    if (echo)
        return Refused(ReplyReason::EchoOfRequest);
    return {};
}

} // namespace dvp
