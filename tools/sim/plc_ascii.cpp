#include "tools/sim/plc_ascii.h"

namespace dvpsim {

namespace {

// Station, function and LRC at least.
constexpr int kMinMessageBytes = 3;

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

bool StartsAsciiFrame(const QByteArray &bytes)
{
    return bytes.size() >= 2 && bytes.at(0) == ':' && HexValue(bytes.at(1)) >= 0;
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
        const int high = HexValue(frame.at(i));
        const int low = HexValue(frame.at(i + 1));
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

} // namespace dvpsim
