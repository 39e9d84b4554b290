#include "tools/host/line/request_block.h"

#include "rules/function_codes.h"
#include "tools/host/line/line_frames.h"

namespace dvphost {

namespace {

// Station, function, address, quantity or value.
constexpr int kHeadBytes = 6;

bool CountsPoints(int function)
{
    return function == dvp::kReadCoils || function == dvp::kReadDiscreteInputs
        || function == dvp::kWriteSingleCoil || function == dvp::kWriteMultipleCoils;
}

QString WordsOf(const QByteArray &message)
{
    if (message.size() < kHeadBytes)
        return QString();
    const int function = quint8(message.at(1));
    const bool read = dvp::IsReadFunction(function);
    if (!read && !dvp::IsWriteFunction(function))
        return QString();
    const int elements = dvp::IsSingleWriteFunction(function)
        ? 1
        : quint8(message.at(4)) << 8 | quint8(message.at(5));
    return QString("%1-%2 %3")
        .arg(elements)
        .arg(CountsPoints(function) ? "point" : "register", read ? "reads" : "writes");
}

} // namespace

RequestBlock BlockOf(const QByteArray &requestFrame, int replyLength)
{
    return {int(requestFrame.size()) + qMax(replyLength, 0), WordsOf(MessageOf(requestFrame))};
}

} // namespace dvphost
