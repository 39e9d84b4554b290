// Memory of one simulated PLC station: every device of its map.
#pragma once

#include "tools/sim/plc_areas.h"

#include <cstdint>
#include <vector>

namespace dvpsim {

class PlcMemory {
public:
    PlcMemory();

    // Elements of an area, as its row says (CV32: index 0 is C200).
    static int size(Area area);
    static bool isBitArea(Area area);

    // Out-of-range numbers read as 0/false and are not written.
    bool bit(Area area, int index) const;
    void setBit(Area area, int index, bool on);
    uint32_t value(Area area, int index) const; // words and 32-bit counters
    void setValue(Area area, int index, uint32_t value);

private:
    std::vector<std::vector<uint32_t>> cells_; // one vector per Area
};

} // namespace dvpsim
