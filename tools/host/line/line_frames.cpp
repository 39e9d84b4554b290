#include "tools/host/line/line_frames.h"

#include "rules/checksums.h"
#include "rules/function_codes.h"

#include <cctype>

namespace dvphost {

namespace {

// Station, function, address, quantity.
constexpr int kReadRequestBytes = 6;
// A read reply's bytes besides its data: station, function, byte count.
constexpr int kReadReplyHead = 3;
// A multiple write's bytes before its values: station to byte count.
constexpr int kWriteRequestHead = 7;
// ":", the read request's bytes and LRC in hex, CR LF.
constexpr int kReadRequestChars = 1 + 2 * (kReadRequestBytes + 1) + 2;

// The function of a Modbus ASCII frame by its two digits; -1 when they are
// no hex digits.
int FunctionOf(const QByteArray &frame)
{
    if (frame.size() < 5 || !std::isxdigit(static_cast<unsigned char>(frame.at(3)))
        || !std::isxdigit(static_cast<unsigned char>(frame.at(4))))
        return -1;
    return QByteArray::fromRawData(frame.constData() + 3, 2).toInt(nullptr, 16);
}

} // namespace

int LrcOf(const QByteArray &message)
{
    return dvp::ComputeLrc(reinterpret_cast<const uint8_t *>(message.constData()),
                           int(message.size()))
        & 0xFF;
}

bool IsAsciiFrame(const QByteArray &frame)
{
    return frame.startsWith(':') && frame.endsWith("\r\n");
}

QByteArray MessageOf(const QByteArray &frame)
{
    if (!IsAsciiFrame(frame) || frame.size() % 2 == 0)
        return {};
    const QByteArray digits = frame.mid(1, frame.size() - 3);
    for (char digit : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(digit)))
            return {};
    }
    const QByteArray bytes = QByteArray::fromHex(digits);
    if (bytes.size() < 2)
        return {};
    const QByteArray message = bytes.chopped(1);
    return LrcOf(message) == quint8(bytes.back()) ? message : QByteArray();
}

QByteArray AsciiFrameOf(const QByteArray &message)
{
    return ':' + (message + char(LrcOf(message))).toHex().toUpper() + "\r\n";
}

bool RepliedWithItself(const QByteArray &request)
{
    return IsAsciiFrame(request) && FunctionOf(request) == dvp::kWriteSingleCoil;
}

QByteArray ReadOfSamePoint(const QByteArray &write)
{
    QByteArray probe = QByteArray::fromHex(write.mid(1, 8)) + QByteArray::fromHex("0001");
    probe[1] = char(dvp::kReadCoils);
    return AsciiFrameOf(probe);
}

bool HoldsWrittenPoint(const QByteArray &reply, const QByteArray &write)
{
    // Station, function, byte count, the point's byte; and of the write,
    // station, function, address, value (FF00 for 1).
    const QByteArray read = MessageOf(reply);
    const QByteArray written = MessageOf(write);
    if (read.size() != 4 || written.size() != 6 || read.at(0) != written.at(0)
        || quint8(read.at(1)) != dvp::kReadCoils || read.at(2) != 1)
        return false;
    const bool one = quint8(written.at(4)) == 0xFF;
    return (quint8(read.at(3)) & 1) == (one ? 1 : 0);
}

bool LooksLikeRequest(const QByteArray &frame)
{
    // Most replies are told at a glance, by function and length, without
    // decoding them: this runs on every frame received.
    const int function = FunctionOf(frame);
    const bool writesSeveral =
        function == dvp::kWriteMultipleCoils || function == dvp::kWriteMultipleRegisters;
    if (dvp::IsReadFunction(function) ? frame.size() != kReadRequestChars
                                      : !writesSeveral || frame.size() <= kReadRequestChars)
        return false;
    const QByteArray message = MessageOf(frame);
    if (message.size() < 2)
        return false;
    if (dvp::IsReadFunction(function))
        return message.size() == kReadRequestBytes
            && kReadReplyHead + quint8(message.at(2)) != kReadRequestBytes;
    return message.size() > kWriteRequestHead
        && message.size() == kWriteRequestHead + quint8(message.at(6));
}

bool HoldsRequest(const QByteArray &bytes)
{
    for (int start = int(bytes.indexOf(':')); start >= 0;
         start = int(bytes.indexOf(':', start + 1))) {
        const int end = int(bytes.indexOf('\n', start));
        if (end < 0)
            return false;
        if (LooksLikeRequest(bytes.mid(start, end + 1 - start)))
            return true;
    }
    return false;
}

} // namespace dvphost
