#include "tools/host/block_match.h"

namespace dvphost {

bool BlockCovers(const Exchange &block, const Variable &variable, bool multiStation)
{
    if (block.deviceType != variable.deviceType)
        return false;
    if (multiStation && block.station != variable.station)
        return false;
    const bool bits = ValueWidth(variable.deviceType) == 1;
    const qint64 blockStart = block.start;
    const qint64 blockEnd = blockStart + qint64(block.count) * (bits ? 8 : 1);
    const qint64 first = FirstOffset(variable);
    const qint64 end = first + variable.count;
    return first < blockEnd && blockStart < end;
}

} // namespace dvphost
