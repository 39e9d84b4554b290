#include "tools/host/presentation/block_match.h"

namespace dvphost {

ElementRange CoveredElements(const Exchange &exchange, const Variable &variable, bool multiStation)
{
    if (exchange.deviceType != variable.deviceType)
        return {};
    if (multiStation && exchange.station != variable.station)
        return {};
    const bool bits = ValueWidth(variable.deviceType) == 1;
    const qint64 blockStart = exchange.start;
    const qint64 blockEnd = blockStart + qint64(exchange.count) * (bits ? 8 : 1);
    const qint64 first = FirstOffset(variable);
    const qint64 end = first + ListCount(variable);
    if (blockEnd <= first || end <= blockStart)
        return {};
    // A pair of registers split over two blocks counts as served by each; a
    // failure of either still fails the variable.
    const qint64 units = ListUnitsPerElement(variable);
    return {int((qMax(first, blockStart) - first) / units),
            int((qMin(end, blockEnd) - first + units - 1) / units)};
}

} // namespace dvphost
