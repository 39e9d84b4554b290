#include "image/reply_validation.h"

#include "device/device_map.h"
#include "protocol/checksums.h"
#include "protocol/frame_entry.h"

#include <algorithm>
#include <cstring>

namespace dvp {

namespace {

// Function codes the driver's ASCII frames never send, that a reply may
// still carry: the binary variant's peer answers in functions of its own.
constexpr int kReadInputRegisters = 0x04;
constexpr int kWriteSingleRegister = 0x06;
constexpr int kWriteMultipleCoils = 0x0F;

// Station, function, address and a 16-bit field: what a write reply repeats.
constexpr int kWriteEchoBytes = 6;
constexpr int kAsciiRequestHead = 1 + 2 * kWriteEchoBytes;

int DigitAt(const QByteArray &text, int index)
{
    return HexToNibble(uint8_t(text.at(index)));
}

// Masked, so lower-case digits count like upper-case ones.
int MessageByte(const QByteArray &text, int j)
{
    return ((DigitAt(text, 1 + 2 * j) << 4) + (DigitAt(text, 2 + 2 * j) & 0xF)) & 0xFF;
}

// ":" first, CR LF last; a host may leave CR and LF out of the array.
bool HasEnvelope(const QByteArray &reply, int length)
{
    const int held = int(reply.size());
    return reply.at(0) == ':' && (held <= length - 2 || reply.at(length - 2) == '\r')
        && (held <= length - 1 || reply.at(length - 1) == '\n');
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

bool IsReadFunction(int function)
{
    return function >= kReadCoils && function <= kReadInputRegisters;
}

bool IsWriteFunction(int function)
{
    return function == kWriteSingleCoil || function == kWriteSingleRegister
        || function == kWriteMultipleCoils || function == kWriteMultipleRegisters;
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

// The byte count is what the frame asked for, and the reply carries as much.
bool ByteCountAsked(const QByteArray &reply, int length, const ComFrame &frame)
{
    const int count = 2 * MessageByte(reply, 2);
    return count == frame.dataLength && count == length - kReadReplyOverhead;
}

// Address and quantity, or address and value, as the request named them.
bool RepeatsWriteFields(const QByteArray &reply, int length, const ComFrame &frame)
{
    if (length != kWriteReplyLength || frame.frame.size() < kAsciiRequestHead)
        return false;
    for (int j = 2; j < kWriteEchoBytes; ++j) {
        if (MessageByte(reply, j) != MessageByte(frame.frame, j))
            return false;
    }
    return true;
}

// A good LRC proves only that the bytes arrived as sent: a reply of another
// station, to another function, or whose fields are not the request's
// answers some other request (or none).
bool AnswersRequest(const QByteArray &reply, int length, const ComFrame &frame,
                    FrameVariant variant)
{
    const int messageBytes = (length - 5) / 2;
    if (messageBytes < 3 || MessageByte(reply, 0) != (frame.request.station & 0xFF)
        || !FunctionAnswers(MessageByte(reply, 1), frame, variant))
        return false;
    if (frame.request.accessKind == AccessRead)
        return ByteCountAsked(reply, length, frame);
    return variant == FrameVariant::Binary || RepeatsWriteFields(reply, length, frame);
}

// A single write's reply is its request byte for byte.
bool IsSingleWrite(const ComFrame &frame, FrameVariant variant)
{
    if (variant != FrameVariant::Ascii || frame.frame.size() < 5)
        return false;
    const int function = MessageByte(frame.frame, 1);
    return function == kWriteSingleCoil || function == kWriteSingleRegister;
}

// The line's echo of the request: its first characters, as far as a reply
// of the expected length reaches.
bool IsEcho(const QByteArray &reply, int length, const ComFrame &frame, FrameVariant variant)
{
    if (length > frame.frame.size() || IsSingleWrite(frame, variant))
        return false;
    const int compared = std::min(length, int(reply.size()));
    return std::memcmp(reply.constData(), frame.frame.constData(), size_t(compared)) == 0;
}

} // namespace

bool IsExceptionReply(const QByteArray &reply, int length, const ComFrame &frame,
                      FrameVariant variant)
{
    constexpr int kExceptionReplyLength = 11; // station, function, code
    constexpr int kExceptionBit = 0x80;
    if (length != kExceptionReplyLength || length - 2 > int(reply.size())
        || !HasEnvelope(reply, length) || !LrcMatches(reply, length))
        return false;
    const int function = MessageByte(reply, 1);
    return MessageByte(reply, 0) == (frame.request.station & 0xFF)
        && (function & kExceptionBit) != 0
        && FunctionAnswers(function & ~kExceptionBit, frame, variant);
}

int ValidateReply(const QByteArray &reply, int length, const ComFrame &frame, FrameVariant variant)
{
    // The host may leave CR and LF out of the array.
    if (length < 5 || length - 2 > int(reply.size()))
        return ReplyRejected;
    if (!HasEnvelope(reply, length) || !LrcMatches(reply, length)
        || !AnswersRequest(reply, length, frame, variant) || IsEcho(reply, length, frame, variant))
        return ReplyRejected;

    switch (frame.request.accessKind) {
    case AccessRead: return ReplyReadData;
    case AccessWrite: return ReplyNoData;
    default: return ReplyRejected;
    }
}

} // namespace dvp
