#include "tools/sim/plc_ascii.h"

#include <cstdint>

namespace dvpsim {

namespace {

// Station, function and LRC at least.
constexpr int kMinMessageBytes = 3;

void AppendHexByte(QByteArray &text, int byte)
{
    text.append(HexDigit(byte >> 4));
    text.append(HexDigit(byte));
}

} // namespace

char HexDigit(int nibble)
{
    return "0123456789ABCDEF"[nibble & 0x0F];
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool StartsAsciiFrame(const QByteArray &bytes)
{
    return bytes.size() >= 2 && bytes.at(0) == ':' && HexDigitValue(bytes.at(1)) >= 0;
}

std::optional<QByteArray> DecodeAsciiFrame(const QByteArray &frame)
{
    const int length = int(frame.size());
    if (length < 3 || frame.at(0) != ':' || !frame.endsWith("\r\n"))
        return std::nullopt;
    const int digits = length - 3;
    if (digits % 2 != 0 || digits / 2 < kMinMessageBytes)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(digits / 2);
    int sum = 0;
    for (int i = 1; i < 1 + digits; i += 2) {
        const int high = HexDigitValue(frame.at(i));
        const int low = HexDigitValue(frame.at(i + 1));
        if (high < 0 || low < 0)
            return std::nullopt;
        const int byte = high * 16 + low;
        sum += byte;
        bytes.append(char(byte));
    }
    // The LRC makes the sum of all bytes, itself included, a multiple of 256.
    if ((sum & 0xFF) != 0)
        return std::nullopt;
    bytes.chop(1);
    return bytes;
}

QByteArray EncodeAsciiFrame(const QByteArray &message)
{
    QByteArray frame;
    frame.reserve(2 * int(message.size()) + 5);
    frame.append(':');
    int sum = 0;
    for (char c : message) {
        sum += uint8_t(c);
        AppendHexByte(frame, uint8_t(c));
    }
    // The byte that brings the sum to a multiple of 256.
    AppendHexByte(frame, -sum & 0xFF);
    frame.append("\r\n");
    return frame;
}

} // namespace dvpsim
