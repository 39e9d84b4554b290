#include "tools/host/plc_variable.h"

#include "dvp_driver.h"
#include "tools/common/value_text.h"

#include <QRegularExpression>

namespace dvphost {

namespace {

struct DeviceNumbering {
    const char *prefix;
    int deviceType;
    int base;  // how the PLC writes its numbers
    int first; // first and last number the PLC documents
    int last;
};

// CV names two devices: the 16-bit counters below C200, the 32-bit ones from it.
constexpr DeviceNumbering kDevices[] = {
    {"X", DevX, 8, 0, 255},        {"Y", DevY, 8, 0, 255},    {"M", DevM, 10, 0, 4095},
    {"S", DevS, 10, 0, 1023},      {"T", DevT, 10, 0, 255},   {"C", DevC, 10, 0, 255},
    {"D", DevD, 10, 0, 9999},      {"TV", DevTV, 10, 0, 255}, {"CV", DevCV, 10, 0, 199},
    {"CV", DevCV32, 10, 200, 255},
};

constexpr int kMaxStation = 247; // highest unicast Modbus address
constexpr int kFirst32BitCounter = 200;

const DeviceNumbering *NumberingOf(int deviceType)
{
    for (const DeviceNumbering &device : kDevices) {
        if (device.deviceType == deviceType)
            return &device;
    }
    return nullptr;
}

QString NumberText(const DeviceNumbering &device, int number)
{
    return QString::number(number, device.base);
}

QString FirstAndLast(const DeviceNumbering &device)
{
    return QString("%1%2 to %1%3")
        .arg(QLatin1String(device.prefix), NumberText(device, device.first),
             NumberText(device, device.last));
}

// Which types a device takes: none for points, the 32-bit ones for the
// 32-bit counters, any for the other words.
bool CheckType(const QString &text, const Variable &variable, QString &error)
{
    if (variable.type == ValueType::Native)
        return true;
    if (ValueWidth(variable.deviceType) == 1) {
        error = QString("\"%1\": points take no value type").arg(text);
        return false;
    }
    const bool fits32 = variable.type == ValueType::I32 || variable.type == ValueType::U32
        || variable.type == ValueType::Hex;
    if (variable.deviceType == DevCV32 && !fits32) {
        error = QString("\"%1\": CV200 to CV255 are 32-bit counters; they take /i32, /u32 "
                        "or /hex")
                    .arg(text);
        return false;
    }
    return true;
}

} // namespace

bool ParseVariable(const QString &text, Variable &variable, QString &error)
{
    // The type may come before or after the station: D100/i32@2, D100@2/i32.
    static const QRegularExpression pattern(
        QStringLiteral("^([A-Za-z]+)([0-9]+)(?::([0-9]+))?(?:/([A-Za-z0-9]+))?(?:@([0-9]+))?(?:/"
                       "([A-Za-z0-9]+))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch() || (match.capturedLength(4) > 0 && match.capturedLength(6) > 0)) {
        error = QString("bad variable \"%1\": expected DEVICE NUMBER[:COUNT][/TYPE][@STATION], "
                        "for example D100:10@2 or D200/f32")
                    .arg(text);
        return false;
    }
    const QString prefix = match.captured(1).toUpper();
    const QString digits = match.captured(2);
    const DeviceNumbering *device = nullptr;
    for (const DeviceNumbering &candidate : kDevices) {
        if (prefix == QLatin1String(candidate.prefix)) {
            device = &candidate;
            break;
        }
    }
    if (!device) {
        error = QString("unknown device \"%1\" in \"%2\" (devices: X Y M S T C D TV CV)")
                    .arg(match.captured(1), text);
        return false;
    }
    if (device->base == 8 && digits.contains(QRegularExpression(QStringLiteral("[89]")))) {
        error = dvptools::OctalRefusal(text, prefix, FirstAndLast(*device));
        return false;
    }
    bool ok = false;
    const qlonglong number = digits.toLongLong(&ok, device->base);
    if (ok && device->deviceType == DevCV && number >= kFirst32BitCounter)
        device = NumberingOf(DevCV32);
    if (!ok || number > device->last) {
        const QString range = device->deviceType == DevCV || device->deviceType == DevCV32
            ? QStringLiteral("CV0 to CV255")
            : FirstAndLast(*device);
        error = QString("\"%1\": %2 runs from %3").arg(text, prefix, range);
        return false;
    }
    Variable parsed;
    parsed.deviceType = device->deviceType;
    parsed.number = int(number);
    if (match.capturedLength(3) > 0) {
        const qlonglong count = match.captured(3).toLongLong(&ok);
        if (!ok || count < 1 || count > 0xFFFF) {
            error = QString("\"%1\": the count must be 1 or more, within the device").arg(text);
            return false;
        }
        parsed.count = int(count);
    }
    const QString typeName = match.capturedLength(4) > 0 ? match.captured(4) : match.captured(6);
    if (!typeName.isEmpty()) {
        const std::optional<ValueType> type = ValueTypeFromName(typeName);
        if (!type) {
            error = QString("\"%1\": unknown type /%2 (types: /i16 /u16 /hex /i32 /u32 /f32)")
                        .arg(text, typeName);
            return false;
        }
        parsed.type = *type;
    }
    if (match.capturedLength(5) > 0) {
        const qlonglong station = match.captured(5).toLongLong(&ok);
        if (!ok || station < 1 || station > kMaxStation) {
            error = QString("\"%1\": the station must be 1 to %2").arg(text).arg(kMaxStation);
            return false;
        }
        parsed.station = int(station);
    }
    if (!CheckType(text, parsed, error) || !CheckVariableRange(text, parsed, error))
        return false;
    variable = parsed;
    return true;
}

bool CheckVariableRange(const QString &text, const Variable &variable, QString &error)
{
    const DeviceNumbering *device = NumberingOf(variable.deviceType);
    if (!device) {
        error = QString("\"%1\": no such device").arg(text);
        return false;
    }
    const qlonglong last =
        qlonglong(variable.number) + qlonglong(variable.count) * ListUnitsPerElement(variable) - 1;
    if (variable.count < 1 || variable.number < device->first || last > device->last) {
        if (device->deviceType == DevCV && last >= kFirst32BitCounter && last <= 255) {
            error = QString("\"%1\": CV0 to CV199 are 16-bit and CV200 to CV255 32-bit "
                            "counters; name them apart")
                        .arg(text);
        } else {
            error = QString("\"%1\": %2 runs from %3")
                        .arg(text, QLatin1String(device->prefix), FirstAndLast(*device));
        }
        return false;
    }
    return true;
}

bool IsWritable(int deviceType)
{
    return deviceType != DevX && NumberingOf(deviceType) != nullptr;
}

QString ElementName(const Variable &variable, int index, int station)
{
    const DeviceNumbering *device = NumberingOf(variable.deviceType);
    if (!device)
        return QString();
    QString name = QLatin1String(device->prefix)
        + NumberText(*device, variable.number + index * ListUnitsPerElement(variable));
    if (station >= 0)
        name += QString("@%1").arg(station);
    return name;
}

QString VariableName(const Variable &variable, int station)
{
    const DeviceNumbering *device = NumberingOf(variable.deviceType);
    if (!device)
        return QString();
    QString name = QLatin1String(device->prefix) + NumberText(*device, variable.number);
    if (variable.count > 1)
        name += QString(":%1").arg(variable.count);
    name += SuffixOf(variable.type);
    if (station >= 0)
        name += QString("@%1").arg(station);
    return name;
}

QString AddressText(const Variable &variable)
{
    const DeviceNumbering *device = NumberingOf(variable.deviceType);
    return device ? NumberText(*device, variable.number) : QString();
}

int FirstOffset(const Variable &variable)
{
    return variable.deviceType == DevCV32 ? variable.number - kFirst32BitCounter : variable.number;
}

int ListUnitsPerElement(const Variable &variable)
{
    return IsRegisterPair(variable) ? 2 : 1;
}

int ListCount(const Variable &variable)
{
    return variable.count * ListUnitsPerElement(variable);
}

int TransferCount(const Variable &variable)
{
    return variable.deviceType == DevCV32 ? 2 * variable.count : ListCount(variable);
}

int ValueWidth(int deviceType)
{
    if (deviceType == DevCV32)
        return 4;
    if (deviceType == DevD || deviceType == DevTV || deviceType == DevCV)
        return 2;
    return 1;
}

bool IsRegisterPair(const Variable &variable)
{
    return IsPairType(variable.type) && variable.deviceType != DevCV32;
}

int ElementWidth(const Variable &variable)
{
    return IsRegisterPair(variable) ? 4 : ValueWidth(variable.deviceType);
}

} // namespace dvphost
