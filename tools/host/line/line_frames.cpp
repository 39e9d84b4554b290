#include "tools/host/line/line_frames.h"

namespace dvphost {

namespace {

constexpr int kWriteCoilFunction = 0x05;
constexpr int kReadCoilsFunction = 0x01;

int FunctionOf(const QByteArray &request)
{
    bool ok = false;
    const int function = request.mid(3, 2).toInt(&ok, 16);
    return ok ? function : -1;
}

} // namespace

bool IsAsciiFrame(const QByteArray &frame)
{
    return frame.startsWith(':') && frame.endsWith("\r\n");
}

bool RepliedWithItself(const QByteArray &request)
{
    return IsAsciiFrame(request) && FunctionOf(request) == kWriteCoilFunction;
}

QByteArray ReadOfSamePoint(const QByteArray &write)
{
    QByteArray probe = QByteArray::fromHex(write.mid(1, 8)) + QByteArray::fromHex("0001");
    probe[1] = char(kReadCoilsFunction);
    int sum = 0;
    for (char byte : std::as_const(probe))
        sum += quint8(byte);
    probe.append(char((-sum) & 0xFF));
    return ':' + probe.toHex().toUpper() + "\r\n";
}

} // namespace dvphost
