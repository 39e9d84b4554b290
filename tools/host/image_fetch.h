// Values of a variable out of the driver's local image: no traffic.
#pragma once

#include "tools/host/session.h"

namespace dvphost {

QVector<qint64> FetchValues(Session &session, const Variable &variable);

} // namespace dvphost
