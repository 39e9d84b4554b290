// Memory of one simulated PLC station: every device of its map.
#pragma once

#include <cstdint>
#include <vector>

namespace dvpsim {

enum class Area { X, Y, M, S, T, C, D, TV, CV, CV32 };

class PlcMemory {
public:
    PlcMemory();

    // Elements of an area: X/Y 256 (octal X0..X377), M 4096, S 1024, T 256,
    // C 256, D 10000, TV 256, CV 200 (C0..C199), CV32 56 (C200..C255, index 0 = C200).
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
