#include "tools/sim/plc_memory.h"

#include <cstddef>

namespace dvpsim {

namespace {

constexpr int kAreaCount = int(Area::CV32) + 1;

int IndexOf(Area area)
{
    return int(area);
}

bool Holds(Area area, int index)
{
    return index >= 0 && index < PlcMemory::size(area);
}

} // namespace

PlcMemory::PlcMemory() : cells_(kAreaCount)
{
    for (int a = 0; a < kAreaCount; ++a)
        cells_[a].assign(std::size_t(size(Area(a))), 0);
}

int PlcMemory::size(Area area)
{
    switch (area) {
    case Area::X:
    case Area::Y:
    case Area::T:
    case Area::C:
    case Area::TV: return 256;
    case Area::M: return 4096;
    case Area::S: return 1024;
    case Area::D: return 10000;
    case Area::CV: return 200;
    case Area::CV32: return 56;
    }
    return 0;
}

bool PlcMemory::isBitArea(Area area)
{
    switch (area) {
    case Area::X:
    case Area::Y:
    case Area::M:
    case Area::S:
    case Area::T:
    case Area::C: return true;
    default: return false;
    }
}

bool PlcMemory::bit(Area area, int index) const
{
    return Holds(area, index) && cells_[std::size_t(IndexOf(area))][std::size_t(index)] != 0;
}

void PlcMemory::setBit(Area area, int index, bool on)
{
    if (Holds(area, index))
        cells_[std::size_t(IndexOf(area))][std::size_t(index)] = on ? 1 : 0;
}

uint32_t PlcMemory::value(Area area, int index) const
{
    return Holds(area, index) ? cells_[std::size_t(IndexOf(area))][std::size_t(index)] : 0;
}

void PlcMemory::setValue(Area area, int index, uint32_t value)
{
    if (!Holds(area, index))
        return;
    // Words keep 16 bits as the PLC's registers do; only the 32-bit counters keep all.
    uint32_t stored = value & 0xFFFF;
    if (area == Area::CV32)
        stored = value;
    else if (isBitArea(area))
        stored = value != 0 ? 1 : 0;
    cells_[std::size_t(IndexOf(area))][std::size_t(index)] = stored;
}

} // namespace dvpsim
