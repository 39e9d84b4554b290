#include "tools/host/block_match.h"

namespace dvphost {

ElementRange CoveredElements(const Exchange &block, const Variable &variable, bool multiStation)
{
    if (block.deviceType != variable.deviceType)
        return {};
    if (multiStation && block.station != variable.station)
        return {};
    const bool bits = ValueWidth(variable.deviceType) == 1;
    const qint64 blockStart = block.start;
    const qint64 blockEnd = blockStart + qint64(block.count) * (bits ? 8 : 1);
    const qint64 first = FirstOffset(variable);
    const qint64 end = first + variable.count;
    if (blockEnd <= first || end <= blockStart)
        return {};
    return {int(qMax(first, blockStart) - first), int(qMin(end, blockEnd) - first)};
}

} // namespace dvphost
