#include "protocol/ascii_frame.h"

#include "rules/checksums.h"

namespace dvp {

namespace {

char *PutHexByte(char *out, int value)
{
    out[0] = NibbleToHex(value >> 4);
    out[1] = NibbleToHex(value);
    return out + 2;
}

} // namespace

QByteArray EncodeAsciiFrame(const uint8_t *message, int length)
{
    QByteArray frame(2 * length + 5, Qt::Uninitialized);
    char *out = frame.data();
    *out++ = ':';
    for (int i = 0; i < length; ++i)
        out = PutHexByte(out, message[i]);
    out = PutHexByte(out, ComputeLrc(message, length));
    out[0] = '\r';
    out[1] = '\n';
    return frame;
}

QByteArray EncodeAsciiFrame(const QByteArray &message)
{
    return EncodeAsciiFrame(reinterpret_cast<const uint8_t *>(message.constData()),
                            int(message.size()));
}

RequestMessage MakeRequestMessage(int station, int function, int address, int field)
{
    return {uint8_t(station), uint8_t(function),   uint8_t(address >> 8),
            uint8_t(address), uint8_t(field >> 8), uint8_t(field)};
}

} // namespace dvp
