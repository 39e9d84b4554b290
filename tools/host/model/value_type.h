// How the words of a variable are read as values: the device's own width, or
// a type named by a suffix (D100/i32, D200/f32). The 32-bit types take two
// consecutive registers, as the PLC's 32-bit instructions store them.
#pragma once

#include <QString>

#include <optional>

namespace dvphost {

enum class ValueType { Native, I16, U16, Hex, I32, U32, F32 };

// Which register of a 32-bit pair holds the low word. The PLC's own
// instructions put it first; some devices on the same line do the opposite.
enum class WordOrder { LowFirst, HighFirst };

// "i32" (without the slash, any case) to its type.
std::optional<ValueType> ValueTypeFromName(const QString &name);
// "/i32"; empty for Native.
QString SuffixOf(ValueType type);
// True for the types that span a pair of registers.
bool IsPairType(ValueType type);

} // namespace dvphost
