// The simulated PLC's devices, one row per memory area, as the PLC's manual
// numbers them. The simulator keeps this table of its own, apart from the
// driver's, so that it stays the independent peer; its memory, its address
// map's checks, the --set names and the binary frames' device codes follow
// from these rows.
#pragma once

#include <iterator>

namespace dvpsim {

// In the order of the device codes of binary frames (code n names Area(n)),
// as the table below must be; Count ends it.
enum class Area { X, Y, M, S, T, C, D, TV, CV, CV32, Count };

// What one element holds: a point, a 16-bit register, a 32-bit counter.
enum class Cell { Bit, Word, Long };

struct AreaRow {
    Area area;
    int binaryCode;      // the device code of binary frames
    const char *letters; // before the number; CV names the 16-bit and 32-bit counters by number
    int numberBase;      // 8 for X and Y
    int firstNumber;     // the number of element 0: C200 for the 32-bit counters
    int elements;
    Cell cell;
    bool writable; // false for the inputs
};

inline constexpr AreaRow kAreaRows[] = {
    {Area::X, 0, "X", 8, 0, 256, Cell::Bit, false},
    {Area::Y, 1, "Y", 8, 0, 256, Cell::Bit, true},
    {Area::M, 2, "M", 10, 0, 4096, Cell::Bit, true},
    {Area::S, 3, "S", 10, 0, 1024, Cell::Bit, true},
    {Area::T, 4, "T", 10, 0, 256, Cell::Bit, true},
    {Area::C, 5, "C", 10, 0, 256, Cell::Bit, true},
    {Area::D, 6, "D", 10, 0, 10000, Cell::Word, true},
    {Area::TV, 7, "TV", 10, 0, 256, Cell::Word, true},
    {Area::CV, 8, "CV", 10, 0, 200, Cell::Word, true},
    {Area::CV32, 9, "CV", 10, 200, 56, Cell::Long, true},
};

constexpr int kAreaCount = int(Area::Count);

constexpr bool SameLetters(const char *a, const char *b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Every area has its row, at its place, with its binary code; the rows of
// one letter follow each other, their numbers rising, so that a name finds
// its row by its number.
constexpr bool RowsFollowAreas()
{
    if (int(std::size(kAreaRows)) != kAreaCount)
        return false;
    for (int i = 0; i < kAreaCount; ++i) {
        const AreaRow &row = kAreaRows[i];
        if (row.area != Area(i) || row.binaryCode != i || row.elements < 1)
            return false;
        for (int j = i + 2; j < kAreaCount; ++j) {
            if (SameLetters(row.letters, kAreaRows[j].letters)
                && !SameLetters(row.letters, kAreaRows[j - 1].letters))
                return false;
        }
        if (i > 0 && SameLetters(row.letters, kAreaRows[i - 1].letters)
            && row.firstNumber != kAreaRows[i - 1].firstNumber + kAreaRows[i - 1].elements)
            return false;
    }
    return true;
}
static_assert(RowsFollowAreas(),
              "one row per Area, in its order, binary code n naming Area(n); rows of one "
              "letter side by side, their numbers following on");

constexpr const AreaRow &RowOf(Area area)
{
    return kAreaRows[int(area)];
}

// The area a binary frame's device code names, or false.
constexpr bool AreaOfBinaryCode(int code, Area &area)
{
    if (code < 0 || code >= kAreaCount)
        return false;
    area = Area(code);
    return true;
}

} // namespace dvpsim
