// Address texts as the host writes them, turned into device offsets.
#pragma once

#include <QString>

namespace dvp {

// Octal for DevX/DevY, counter number less 200 for DevCV32 (-1 below 200),
// decimal otherwise. -1 for a text that is not wholly a number of that base
// (blanks around it may stay).
int ConvertAddressText(int deviceType, const QString &addressText);

// As ConvertAddressText, except that DevX/DevY take "group.bit", two decimal
// numbers, the bit 0 to 7 (group * 8 + bit), and that a text past the
// device's image, or of a device code that names none, gives -1 too.
int ConvertHostAddressText(int deviceType, const QString &addressText);

} // namespace dvp
