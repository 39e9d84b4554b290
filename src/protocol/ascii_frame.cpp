#include "protocol/ascii_frame.h"

#include "protocol/checksums.h"

namespace dvp {

namespace {

void AppendHexByte(QByteArray &text, int value)
{
    text.append(NibbleToHex(value >> 4));
    text.append(NibbleToHex(value));
}

} // namespace

QByteArray EncodeAsciiFrame(const QByteArray &message)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(message.constData());
    QByteArray frame;
    frame.reserve(int(message.size()) * 2 + 5);
    frame.append(':');
    for (int i = 0; i < int(message.size()); ++i)
        AppendHexByte(frame, bytes[i]);
    AppendHexByte(frame, ComputeLrc(bytes, int(message.size())));
    frame.append("\r\n");
    return frame;
}

QByteArray MakeRequestMessage(int station, int function, int address, int field)
{
    QByteArray message;
    message.reserve(6);
    message.append(char(station & 0xFF));
    message.append(char(function & 0xFF));
    message.append(char((address >> 8) & 0xFF));
    message.append(char(address & 0xFF));
    message.append(char((field >> 8) & 0xFF));
    message.append(char(field & 0xFF));
    return message;
}

} // namespace dvp
