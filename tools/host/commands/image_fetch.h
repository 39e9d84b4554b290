// Values of a variable out of the driver's local image: no traffic.
#pragma once

#include "tools/host/line/driver_api.h"
#include "tools/host/model/plc_variable.h"
#include "tools/host/model/value_codec.h"

#include <QVector>

namespace dvphost {

QVector<qint64> FetchValues(const DriverApi &api, const Variable &variable, WordOrder order);

} // namespace dvphost
