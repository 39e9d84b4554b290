// Elements of a device as the host's variables and the driver's calls name
// them: the first element's address text, the count in its units, and the
// names the log shows.
#pragma once

#include "tools/host/model/plc_variable.h"
#include "tools/host/serve/protocol_map.h"

namespace dvphost {

// One element per unit of the range (no pair types).
Variable VariableOfElements(int station, const ElementRange &elements);
// "D100-D102@1", "M5@2".
QString ElementsName(int station, const ElementRange &elements);

} // namespace dvphost
