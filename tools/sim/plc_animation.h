// The demo's moving values: D0 counts up every tick (100 ms), M0 blinks
// once a second, the timer T0 counts to 3 s, closes for 1 s, and starts again.
#pragma once

#include "tools/sim/plc_memory.h"

namespace dvpsim {

constexpr int kAnimationTickMs = 100;

void AdvanceAnimation(PlcMemory &memory, int tick);

} // namespace dvpsim
