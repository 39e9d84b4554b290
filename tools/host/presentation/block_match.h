// Which elements of a variable a read block of the cyclic list served.
#pragma once

#include "tools/host/line/comm_events.h"
#include "tools/host/model/plc_variable.h"

namespace dvphost {

struct ElementRange {
    int first = 0;
    int end = 0; // one past the last; first >= end: none
    bool isEmpty() const { return first >= end; }
};

// The elements of variable that a finished job's block (list form: bit
// devices in points from start, count in 8-point groups) holds.
ElementRange CoveredElements(const Exchange &exchange, const Variable &variable, bool multiStation);

} // namespace dvphost
