// Which variables a read block of the cyclic list served.
#pragma once

#include "tools/host/comm_events.h"
#include "tools/host/plc_variable.h"

namespace dvphost {

// True when the block of a finished job (list form: bit devices in points
// from start, count in 8-point groups) holds an element of variable.
bool BlockCovers(const Exchange &block, const Variable &variable, bool multiStation);

} // namespace dvphost
