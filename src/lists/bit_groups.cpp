#include "lists/bit_groups.h"

#include "device/device_map.h"

namespace dvp {

int GroupsWithSpare(int deviceType, qint64 alignedStart, qint64 points)
{
    qint64 groups = points / 8 + 1;
    if (points % 8 == 0 && alignedStart + 8 * groups > ElementsHeld(deviceType))
        --groups;
    return int(groups);
}

int GroupsCovering(qint64 points)
{
    return int(points / 8 + (points % 8 != 0 ? 1 : 0));
}

} // namespace dvp
