#include "tools/sim/initial_values.h"

#include <QRegularExpression>

namespace dvpsim {

namespace {

struct DeviceName {
    const char *prefix;
    Area area;
    int base; // of the element number
};

// The letters before the number name the device; X and Y count in octal.
constexpr DeviceName kDeviceNames[] = {
    {"TV", Area::TV, 10}, {"CV", Area::CV, 10}, {"X", Area::X, 8}, {"Y", Area::Y, 8},
    {"M", Area::M, 10},   {"S", Area::S, 10},   {"T", Area::T, 10}, {"C", Area::C, 10},
    {"D", Area::D, 10},
};

constexpr int kFirst32BitCounter = 200;

std::optional<qint64> ParseNumber(const QString &text)
{
    bool ok = false;
    const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const qint64 number = hex ? text.mid(2).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}

// Words take signed or unsigned 16-bit values, the 32-bit counters 32-bit ones.
std::optional<uint32_t> FitValue(Area area, qint64 number)
{
    if (PlcMemory::isBitArea(area)) {
        if (number != 0 && number != 1)
            return std::nullopt;
        return uint32_t(number);
    }
    const qint64 bits = area == Area::CV32 ? 32 : 16;
    const qint64 lowest = -(qint64(1) << (bits - 1));
    const qint64 highest = (qint64(1) << bits) - 1;
    if (number < lowest || number > highest)
        return std::nullopt;
    return uint32_t(number) & uint32_t(highest);
}

} // namespace

std::optional<InitialValue> ParseInitialValue(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?:(\\d+):)?([A-Za-z]+)(\\d+)=(.+)$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    InitialValue initial;
    if (match.capturedLength(1) > 0) {
        bool ok = false;
        initial.station = match.captured(1).toInt(&ok);
        if (!ok || initial.station == kEveryStation)
            return std::nullopt;
    }
    const QString name = match.captured(2).toUpper();
    const DeviceName *device = nullptr;
    for (const DeviceName &candidate : kDeviceNames) {
        if (name == QLatin1String(candidate.prefix))
            device = &candidate;
    }
    if (device == nullptr)
        return std::nullopt;
    bool ok = false;
    int number = match.captured(3).toInt(&ok, device->base);
    if (!ok)
        return std::nullopt;
    initial.area = device->area;
    if (device->area == Area::CV && number >= kFirst32BitCounter) {
        initial.area = Area::CV32;
        number -= kFirst32BitCounter;
    }
    if (number >= PlcMemory::size(initial.area))
        return std::nullopt;
    initial.index = number;
    const auto value = ParseNumber(match.captured(4).trimmed());
    if (!value)
        return std::nullopt;
    const auto fitted = FitValue(initial.area, *value);
    if (!fitted)
        return std::nullopt;
    initial.value = *fitted;
    return initial;
}

void ApplyInitialValues(PlcLine &line, const QList<InitialValue> &values)
{
    for (const InitialValue &initial : values) {
        for (auto station = line.begin(); station != line.end(); ++station) {
            if (initial.station == kEveryStation || initial.station == station.key())
                station->setValue(initial.area, initial.index, initial.value);
        }
    }
}

} // namespace dvpsim
