// A client's request as the server hands it on to be answered.
#pragma once

#include "tools/host/serve/mbap_frame.h"

#include <QString>

namespace dvphost {

struct ClientRequest {
    quint64 id = 0; // the answer names it
    QString peer;   // "127.0.0.1:40312"
    MbapFrame frame;
};

} // namespace dvphost
