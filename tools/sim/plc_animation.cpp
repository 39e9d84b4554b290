#include "tools/sim/plc_animation.h"

namespace dvpsim {

namespace {

constexpr int kBlinkTicks = 5;   // M0 half period
constexpr int kTimerPreset = 50; // T0 preset in 100 ms steps
constexpr int kTimerCycle = 60;  // T0 stays closed for the rest of the cycle

} // namespace

void AdvanceAnimation(PlcMemory &memory, int tick)
{
    // D0 counts from what it holds, so a value written by a host carries on.
    memory.setValue(Area::D, 0, memory.value(Area::D, 0) + 1);
    memory.setBit(Area::M, 0, (tick / kBlinkTicks) % 2 == 1);
    const int timer = tick % kTimerCycle;
    memory.setValue(Area::TV, 0, uint32_t(timer < kTimerPreset ? timer : kTimerPreset));
    memory.setBit(Area::T, 0, timer >= kTimerPreset);
}

} // namespace dvpsim
