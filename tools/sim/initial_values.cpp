#include "tools/sim/initial_values.h"

#include "tools/common/line_options.h"
#include "tools/common/value_text.h"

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
    {"TV", Area::TV, 10}, {"CV", Area::CV, 10}, {"X", Area::X, 8},
    {"Y", Area::Y, 8},    {"M", Area::M, 10},   {"S", Area::S, 10},
    {"T", Area::T, 10},   {"C", Area::C, 10},   {"D", Area::D, 10},
};

constexpr int kFirst32BitCounter = 200;

// "X0 to X377": the element numbers as the PLC writes them.
QString RangeOf(const DeviceName &device, Area area)
{
    const int first = area == Area::CV32 ? kFirst32BitCounter : 0;
    const int last = first + PlcMemory::size(area) - 1;
    return QString("%1%2 to %1%3")
        .arg(QLatin1String(device.prefix), QString::number(first, device.base),
             QString::number(last, device.base));
}

// Words take signed or unsigned 16-bit values, the 32-bit counters 32-bit ones.
bool FitValue(Area area, const QString &text, uint32_t &value, QString &reason)
{
    qint64 number = 0;
    if (!dvptools::ReadInteger(text, number)) {
        reason = QString("\"%1\" is not a number").arg(text);
        return false;
    }
    if (PlcMemory::isBitArea(area)) {
        if (number != 0 && number != 1) {
            reason = dvptools::PointRefusal(text);
            return false;
        }
        value = uint32_t(number);
        return true;
    }
    const int bits = area == Area::CV32 ? 32 : 16;
    const qint64 lowest = -(qint64(1) << (bits - 1));
    const qint64 highest = (qint64(1) << bits) - 1;
    if (number < lowest || number > highest) {
        reason = dvptools::FitRefusal(text, QString("%1 bits").arg(bits), lowest, highest);
        return false;
    }
    value = uint32_t(number) & uint32_t(highest);
    return true;
}

} // namespace

bool ParseInitialValue(const QString &text, InitialValue &value, QString &reason)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:(\\d+):)?([A-Za-z]+)(\\d+)=(.+)$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        reason = QStringLiteral("expected [STATION:]VAR=VALUE, for example D100=5 or 2:M0=1");
        return false;
    }
    InitialValue initial;
    if (match.capturedLength(1) > 0) {
        bool ok = false;
        initial.station = match.captured(1).toInt(&ok);
        if (!ok || initial.station < 1 || initial.station > dvptools::kHighestStation) {
            reason = QString("a station is 1 to %1").arg(dvptools::kHighestStation);
            return false;
        }
    }
    const QString name = match.captured(2).toUpper();
    const DeviceName *device = nullptr;
    for (const DeviceName &candidate : kDeviceNames) {
        if (name == QLatin1String(candidate.prefix))
            device = &candidate;
    }
    if (device == nullptr) {
        reason =
            QString("unknown device \"%1\" (devices: X Y M S T C D TV CV)").arg(match.captured(2));
        return false;
    }
    const QString element = name + match.captured(3);
    initial.area = device->area;
    if (device->base == 8
        && match.captured(3).contains(QRegularExpression(QStringLiteral("[89]")))) {
        reason = dvptools::OctalRefusal(element, name, RangeOf(*device, device->area));
        return false;
    }
    bool ok = false;
    qint64 number = match.captured(3).toLongLong(&ok, device->base);
    if (ok && device->area == Area::CV && number >= kFirst32BitCounter) {
        initial.area = Area::CV32;
        number -= kFirst32BitCounter;
    }
    if (!ok || number >= PlcMemory::size(initial.area)) {
        const QString range = device->area == Area::CV ? QStringLiteral("CV0 to CV255")
                                                       : RangeOf(*device, initial.area);
        reason = QString("\"%1\": %2 runs from %3").arg(element, name, range);
        return false;
    }
    initial.index = int(number);
    if (!FitValue(initial.area, match.captured(4).trimmed(), initial.value, reason))
        return false;
    value = initial;
    return true;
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
