// Address texts as the host writes them, turned into device offsets.
#pragma once

#include <QString>

namespace dvp {

// Octal for DevX/DevY, counter number less 200 for DevCV32 (-1 below 200),
// decimal otherwise. A text that is no number reads as 0.
int ConvertAddressText(int deviceType, const QString &addressText);

// As ConvertAddressText, except that DevX/DevY take "group.bit" in decimal
// (group * 8 + bit) and give -1 for a text without ".".
int ConvertHostAddressText(int deviceType, const QString &addressText);

} // namespace dvp
