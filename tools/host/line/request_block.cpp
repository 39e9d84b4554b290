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

} // namespace

RequestBlock BlockOf(const QByteArray &requestFrame, int replyLength)
{
    RequestBlock block;
    block.characters = int(requestFrame.size()) + qMax(replyLength, 0);
    const QByteArray message = MessageOf(requestFrame);
    if (message.size() < kHeadBytes)
        return block;
    const int function = quint8(message.at(1));
    if (!dvp::IsReadFunction(function) && !dvp::IsWriteFunction(function))
        return block;
    block.function = function;
    block.elements = dvp::IsSingleWriteFunction(function)
        ? 1
        : quint8(message.at(4)) << 8 | quint8(message.at(5));
    return block;
}

QString WordsOf(const RequestBlock &block)
{
    if (block.function < 0)
        return QString();
    return QString("%1-%2 %3")
        .arg(block.elements)
        .arg(CountsPoints(block.function) ? "point" : "register",
             dvp::IsReadFunction(block.function) ? "reads" : "writes");
}

} // namespace dvphost
