// Values of a variable out of the driver's local image: no traffic.
#pragma once

#include "tools/host/driver_api.h"
#include "tools/host/plc_variable.h"
#include "tools/host/value_codec.h"

#include <QVector>

namespace dvphost {

QVector<qint64> FetchValues(const DriverApi &api, const Variable &variable, WordOrder order);

} // namespace dvphost
