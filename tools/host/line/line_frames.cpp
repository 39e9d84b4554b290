#include "tools/host/line/line_frames.h"

#include "rules/checksums.h"
#include "rules/function_codes.h"

namespace dvphost {

namespace {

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
    return IsAsciiFrame(request) && FunctionOf(request) == dvp::kWriteSingleCoil;
}

QByteArray ReadOfSamePoint(const QByteArray &write)
{
    QByteArray probe = QByteArray::fromHex(write.mid(1, 8)) + QByteArray::fromHex("0001");
    probe[1] = char(dvp::kReadCoils);
    probe.append(char(
        dvp::ComputeLrc(reinterpret_cast<const uint8_t *>(probe.constData()), int(probe.size()))));
    return ':' + probe.toHex().toUpper() + "\r\n";
}

} // namespace dvphost
