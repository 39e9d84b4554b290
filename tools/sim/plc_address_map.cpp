#include "tools/sim/plc_address_map.h"

namespace dvpsim {

namespace {

struct Segment {
    Space space;
    int firstAddress;
    int elements;
    Area area;
    int firstIndex;
};

// Timers and counters share addresses between contacts and values: the
// space (function code) tells them apart. D and M come in two segments.
constexpr Segment kSegments[] = {
    {Space::Coils, 0x0000, 1024, Area::S, 0},     {Space::Coils, 0x0500, 256, Area::Y, 0},
    {Space::Coils, 0x0600, 256, Area::T, 0},      {Space::Coils, 0x0800, 1536, Area::M, 0},
    {Space::Coils, 0xB000, 2560, Area::M, 1536},  {Space::Coils, 0x0E00, 256, Area::C, 0},
    {Space::Inputs, 0x0400, 256, Area::X, 0},     {Space::Registers, 0x0600, 256, Area::TV, 0},
    {Space::Registers, 0x0E00, 200, Area::CV, 0}, {Space::Registers, 0x0EC8, 56, Area::CV32, 0},
    {Space::Registers, 0x1000, 4096, Area::D, 0}, {Space::Registers, 0x9000, 5904, Area::D, 4096},
};

constexpr bool SpaceHolds(Space space, const AreaRow &row)
{
    if (row.cell != Cell::Bit)
        return space == Space::Registers;
    return space == (row.writable ? Space::Coils : Space::Inputs);
}

// The segments of an area, taken in the order of their element indexes,
// cover every element once, in the space its cells belong to.
constexpr bool SegmentsCover(const AreaRow &row)
{
    int covered = 0;
    for (bool found = true; found;) {
        found = false;
        for (const Segment &segment : kSegments) {
            if (segment.area != row.area || segment.firstIndex != covered)
                continue;
            if (!SpaceHolds(segment.space, row))
                return false;
            covered += segment.elements;
            found = true;
        }
    }
    return covered == row.elements;
}

constexpr bool EveryAreaMapped()
{
    for (const AreaRow &row : kAreaRows) {
        if (!SegmentsCover(row))
            return false;
    }
    return true;
}
static_assert(EveryAreaMapped(),
              "the segments of each area cover its elements once, in the space of its cells");

} // namespace

std::optional<DeviceSpan> FindDeviceSpan(Space space, int address, int count)
{
    if (count < 1)
        return std::nullopt;
    for (const Segment &segment : kSegments) {
        if (segment.space != space || address < segment.firstAddress)
            continue;
        const int first = address - segment.firstAddress;
        if (first >= segment.elements)
            continue;
        if (count > segment.elements - first)
            return std::nullopt;
        return DeviceSpan{segment.area, segment.firstIndex + first};
    }
    return std::nullopt;
}

} // namespace dvpsim
