#include "tools/sim/plc_memory.h"

#include <cstddef>

namespace dvpsim {

namespace {

bool Holds(Area area, int index)
{
    return index >= 0 && index < PlcMemory::size(area);
}

} // namespace

PlcMemory::PlcMemory() : cells_(kAreaCount)
{
    for (int a = 0; a < kAreaCount; ++a)
        cells_[std::size_t(a)].assign(std::size_t(size(Area(a))), 0);
}

int PlcMemory::size(Area area)
{
    return RowOf(area).elements;
}

bool PlcMemory::isBitArea(Area area)
{
    return RowOf(area).cell == Cell::Bit;
}

bool PlcMemory::bit(Area area, int index) const
{
    return Holds(area, index) && cells_[std::size_t(area)][std::size_t(index)] != 0;
}

void PlcMemory::setBit(Area area, int index, bool on)
{
    if (Holds(area, index))
        cells_[std::size_t(area)][std::size_t(index)] = on ? 1 : 0;
}

uint32_t PlcMemory::value(Area area, int index) const
{
    return Holds(area, index) ? cells_[std::size_t(area)][std::size_t(index)] : 0;
}

void PlcMemory::setValue(Area area, int index, uint32_t value)
{
    if (!Holds(area, index))
        return;
    // Words keep 16 bits as the PLC's registers do; only the 32-bit counters keep all.
    uint32_t stored = value;
    switch (RowOf(area).cell) {
    case Cell::Bit: stored = value != 0 ? 1 : 0; break;
    case Cell::Word: stored = value & 0xFFFF; break;
    case Cell::Long: break;
    }
    cells_[std::size_t(area)][std::size_t(index)] = stored;
}

} // namespace dvpsim
