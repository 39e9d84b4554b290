#include "rules/read_areas.h"

#include "rules/function_codes.h"

namespace dvp {

namespace {

constexpr ReadArea kReadAreas[] = {
    {kReadCoils, 0x0000, 0x0400, 0, kMaxReadPoints},                // S
    {kReadDiscreteInputs, 0x0400, 0x0500, 0, kMaxReadPoints},       // X
    {kReadCoils, 0x0500, 0x0600, 0, kMaxReadPoints},                // Y
    {kReadCoils, 0x0600, 0x0700, 0, kMaxReadPoints},                // T
    {kReadCoils, 0x0800, 0x0E00, 0, kMaxReadPoints},                // M0-M1535
    {kReadCoils, 0x0E00, 0x0F00, 0, kMaxReadPoints},                // C
    {kReadCoils, 0xB000, 0xBA00, 0, kMaxReadPoints},                // M1536-M4095
    {kReadHoldingRegisters, 0x0600, 0x0700, 2, kMaxReadRegisters},  // TV
    {kReadHoldingRegisters, 0x0E00, 0x0EC8, 2, kMaxReadRegisters},  // CV0-CV199
    {kReadHoldingRegisters, 0x0EC8, 0x0F00, 4, kMaxReadCounters32}, // CV200-CV255
    {kReadHoldingRegisters, 0x1000, 0x2000, 2, kMaxReadRegisters},  // D0-D4095
    {kReadHoldingRegisters, 0x9000, 0xA710, 2, kMaxReadRegisters},  // D4096-D9999
};

} // namespace

const ReadArea *FindReadArea(int function, int address, int quantity)
{
    for (const ReadArea &area : kReadAreas) {
        if (area.function == function && address >= area.first && quantity >= 1
            && quantity <= area.end - address)
            return &area;
    }
    return nullptr;
}

int ReadReplyBytes(const ReadArea &area, int quantity)
{
    return area.unitBytes == 0 ? (quantity + 7) / 8 : quantity * area.unitBytes;
}

} // namespace dvp
