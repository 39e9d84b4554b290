// Point counts turned into 8-point groups of the list form.
#pragma once

#include <QtGlobal>

namespace dvp {

// Groups covering `points` points from a multiple of 8, plus the spare group
// the list operations add when `points` is itself a multiple of 8, unless
// that spare group would lie past the device's last point.
int GroupsWithSpare(int deviceType, qint64 alignedStart, qint64 points);

// Groups that just cover `points` points.
int GroupsCovering(qint64 points);

} // namespace dvp
