#include "tools/sim/plc_animation.h"

namespace dvpsim {

namespace {

constexpr int kBlinkTicks = 5; // M0 half period
// T0's preset in 100 ms steps, and its cycle, T0 closed for the rest of it:
// short enough that the demo's ten passes of 500 ms see T0 close and open.
constexpr int kTimerPreset = 30;
constexpr int kTimerCycle = 40;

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
