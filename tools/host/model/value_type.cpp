#include "tools/host/model/value_type.h"

namespace dvphost {

namespace {

struct TypeName {
    ValueType type;
    const char *name;
};

constexpr TypeName kTypeNames[] = {
    {ValueType::I16, "i16"}, {ValueType::U16, "u16"}, {ValueType::Hex, "hex"},
    {ValueType::I32, "i32"}, {ValueType::U32, "u32"}, {ValueType::F32, "f32"},
};

} // namespace

std::optional<ValueType> ValueTypeFromName(const QString &name)
{
    for (const TypeName &entry : kTypeNames) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.type;
    }
    return std::nullopt;
}

QString SuffixOf(ValueType type)
{
    for (const TypeName &entry : kTypeNames) {
        if (entry.type == type)
            return QLatin1Char('/') + QLatin1String(entry.name);
    }
    return QString();
}

bool IsPairType(ValueType type)
{
    return type == ValueType::I32 || type == ValueType::U32 || type == ValueType::F32;
}

} // namespace dvphost
