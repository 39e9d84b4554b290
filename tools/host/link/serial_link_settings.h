// What a serial transport needs to open its port: nothing of the command
// line it came from.
#pragma once

#include "tools/common/line_options.h"

#include <QString>

namespace dvphost {

struct SerialLinkSettings {
    QString device; // /dev/ttyUSB0, COM3
    dvptools::SerialLine line;
    int timeoutMs = 0; // the --timeout: a write not gone by then (plus its wire time) failed
};

} // namespace dvphost
