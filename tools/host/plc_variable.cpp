#include "tools/host/plc_variable.h"

#include "dvp_driver.h"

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
    {"X", DevX, 8, 0, 255},     {"Y", DevY, 8, 0, 255},     {"M", DevM, 10, 0, 4095},
    {"S", DevS, 10, 0, 1023},   {"T", DevT, 10, 0, 255},    {"C", DevC, 10, 0, 255},
    {"D", DevD, 10, 0, 9999},   {"TV", DevTV, 10, 0, 255},  {"CV", DevCV, 10, 0, 199},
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

} // namespace

bool ParseVariable(const QString &text, Variable &variable, QString &error)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([A-Za-z]+)([0-9]+)(?::([0-9]+))?(?:@([0-9]+))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        error = QString("bad variable \"%1\": expected DEVICE NUMBER[:COUNT][@STATION], "
                        "for example D100:10@2")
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
        error = QString("\"%1\": %2 numbers are octal, %3").arg(text, prefix, FirstAndLast(*device));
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
    if (match.capturedLength(4) > 0) {
        const qlonglong station = match.captured(4).toLongLong(&ok);
        if (!ok || station < 1 || station > kMaxStation) {
            error = QString("\"%1\": the station must be 1 to %2").arg(text).arg(kMaxStation);
            return false;
        }
        parsed.station = int(station);
    }
    if (!CheckVariableRange(text, parsed, error))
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
    const qlonglong last = qlonglong(variable.number) + variable.count - 1;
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
    QString name = QLatin1String(device->prefix) + NumberText(*device, variable.number + index);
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
    return variable.deviceType == DevCV32 ? variable.number - kFirst32BitCounter
                                          : variable.number;
}

int TransferCount(const Variable &variable)
{
    return variable.deviceType == DevCV32 ? 2 * variable.count : variable.count;
}

int ValueWidth(int deviceType)
{
    if (deviceType == DevCV32)
        return 4;
    if (deviceType == DevD || deviceType == DevTV || deviceType == DevCV)
        return 2;
    return 1;
}

} // namespace dvphost
