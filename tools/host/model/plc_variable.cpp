#include "tools/host/model/plc_variable.h"

#include "dvp_driver.h"
#include "tools/common/line_options.h"
#include "tools/common/value_text.h"

#include <QRegularExpression>
#include <QStringList>

#include <iterator>

namespace dvphost {

// One row per device of the driver, in the order the help names them.
// CV names two devices: the 16-bit counters below C200, the 32-bit ones
// from it; rows of one letter follow each other, their numbers in order.
constexpr HostDevice kDevices[] = {
    {"X", DevX, 8, 0, 255, 1, false, "inputs"},
    {"Y", DevY, 8, 0, 255, 1, true, "outputs"},
    {"M", DevM, 10, 0, 4095, 1, true, "auxiliary relays"},
    {"S", DevS, 10, 0, 1023, 1, true, "step relays"},
    {"T", DevT, 10, 0, 255, 1, true, "timer contacts"},
    {"C", DevC, 10, 0, 255, 1, true, "counter contacts"},
    {"D", DevD, 10, 0, 9999, 2, true, "data registers"},
    {"TV", DevTV, 10, 0, 255, 2, true, "timer values"},
    {"CV", DevCV, 10, 0, 199, 2, true, "16-bit counter values"},
    {"CV", DevCV32, 10, 200, 255, 4, true, "32-bit counter values"},
};

namespace {

// The parts of a variable's text, before they are checked.
struct VariableText {
    QString letters;
    QString digits;
    QString count;
    QString type;
    QString station;
};

bool SplitVariable(const QString &text, VariableText &parts, QString &error)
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
    parts = {match.captured(1), match.captured(2), match.captured(3),
             match.capturedLength(4) > 0 ? match.captured(4) : match.captured(6),
             match.captured(5)};
    return true;
}

QString NumberText(const HostDevice &device, int number)
{
    return QString::number(number, device.base);
}

QString FirstAndLast(const HostDevice &device)
{
    return QString("%1%2 to %1%3")
        .arg(QLatin1String(device.letters), NumberText(device, device.first),
             NumberText(device, device.last));
}

// The rows named by the letters, first and last; null when none.
const HostDevice *FirstRowOf(const QString &letters)
{
    for (const HostDevice &device : kDevices) {
        if (letters == QLatin1String(device.letters))
            return &device;
    }
    return nullptr;
}

const HostDevice *LastRowOf(const HostDevice *first)
{
    const HostDevice *last = first;
    while (last + 1 != std::end(kDevices) && qstrcmp(last[1].letters, first->letters) == 0)
        ++last;
    return last;
}

// "CV0 to CV255": every number the letters name.
QString RangeOfLetters(const HostDevice *first)
{
    const HostDevice *last = LastRowOf(first);
    return QString("%1%2 to %1%3")
        .arg(QLatin1String(first->letters), NumberText(*first, first->first),
             NumberText(*last, last->last));
}

QString DeviceLetters()
{
    QStringList letters;
    for (const HostDevice &device : kDevices) {
        if (!letters.contains(QLatin1String(device.letters)))
            letters.append(QLatin1String(device.letters));
    }
    return letters.join(QLatin1Char(' '));
}

// The device and first element a text names: the row of its letters whose
// numbers hold the number.
bool FindElement(const QString &text, const VariableText &parts, Variable &variable, QString &error)
{
    const QString letters = parts.letters.toUpper();
    const HostDevice *first = FirstRowOf(letters);
    if (!first) {
        error = QString("unknown device \"%1\" in \"%2\" (devices: %3)")
                    .arg(parts.letters, text, DeviceLetters());
        return false;
    }
    if (first->base == 8 && parts.digits.contains(QRegularExpression(QStringLiteral("[89]")))) {
        error = dvptools::OctalRefusal(text, letters, FirstAndLast(*first));
        return false;
    }
    bool ok = false;
    const qlonglong number = parts.digits.toLongLong(&ok, first->base);
    for (const HostDevice *row = first; ok && row <= LastRowOf(first); ++row) {
        if (number >= row->first && number <= row->last) {
            variable.deviceType = row->deviceType;
            variable.number = int(number);
            return true;
        }
    }
    error = QString("\"%1\": %2 runs from %3").arg(text, letters, RangeOfLetters(first));
    return false;
}

bool ReadCount(const QString &text, const QString &digits, Variable &variable, QString &error)
{
    if (digits.isEmpty())
        return true;
    bool ok = false;
    const qlonglong count = digits.toLongLong(&ok);
    if (!ok || count < 1 || count > 0xFFFF) {
        error = QString("\"%1\": the count must be 1 or more, within the device").arg(text);
        return false;
    }
    variable.count = int(count);
    return true;
}

// Which types a device takes: none for points, the 32-bit ones for 32-bit
// values, any for the other words.
bool ReadType(const QString &text, const QString &name, Variable &variable, QString &error)
{
    if (name.isEmpty())
        return true;
    const std::optional<ValueType> type = ValueTypeFromName(name);
    if (!type) {
        error = QString("\"%1\": unknown type /%2 (types: /i16 /u16 /hex /i32 /u32 /f32)")
                    .arg(text, name);
        return false;
    }
    const HostDevice &device = *FindHostDevice(variable.deviceType);
    if (device.width == 1) {
        error = QString("\"%1\": points take no value type").arg(text);
        return false;
    }
    const bool fits32 =
        *type == ValueType::I32 || *type == ValueType::U32 || *type == ValueType::Hex;
    if (device.width == 4 && !fits32) {
        error = QString("\"%1\": %2 are %3; they take /i32, /u32 or /hex")
                    .arg(text, FirstAndLast(device), QLatin1String(device.what));
        return false;
    }
    variable.type = *type;
    return true;
}

bool ReadStation(const QString &text, const QString &digits, Variable &variable, QString &error)
{
    if (digits.isEmpty())
        return true;
    bool ok = false;
    const qlonglong station = digits.toLongLong(&ok);
    if (!ok || station < 1 || station > dvptools::kHighestStation) {
        error =
            QString("\"%1\": the station must be 1 to %2").arg(text).arg(dvptools::kHighestStation);
        return false;
    }
    variable.station = int(station);
    return true;
}

} // namespace

const HostDevice *FindHostDevice(int deviceType)
{
    for (const HostDevice &device : kDevices) {
        if (device.deviceType == deviceType)
            return &device;
    }
    return nullptr;
}

QString DeviceHelp()
{
    QStringList lines;
    QString line = QStringLiteral(" ");
    for (const HostDevice &device : kDevices) {
        QString item = QString(" %1%2-%1%3 %4")
                           .arg(QLatin1String(device.letters), NumberText(device, device.first),
                                NumberText(device, device.last), QLatin1String(device.what));
        if (device.base == 8)
            item += QStringLiteral(" (octal)");
        item += device.deviceType == std::end(kDevices)[-1].deviceType ? "." : ",";
        if (line.size() + item.size() > 78) {
            lines.append(line);
            line = QStringLiteral(" ");
        }
        line += item;
    }
    lines.append(line);
    return lines.join(QLatin1Char('\n'));
}

bool ParseVariable(const QString &text, Variable &variable, QString &error)
{
    VariableText parts;
    Variable parsed;
    if (!SplitVariable(text, parts, error) || !FindElement(text, parts, parsed, error)
        || !ReadCount(text, parts.count, parsed, error)
        || !ReadType(text, parts.type, parsed, error)
        || !ReadStation(text, parts.station, parsed, error)
        || !CheckVariableRange(text, parsed, error))
        return false;
    variable = parsed;
    return true;
}

bool CheckVariableRange(const QString &text, const Variable &variable, QString &error)
{
    const HostDevice *device = FindHostDevice(variable.deviceType);
    if (!device) {
        error = QString("\"%1\": no such device").arg(text);
        return false;
    }
    const qlonglong last =
        qlonglong(variable.number) + qlonglong(variable.count) * ListUnitsPerElement(variable) - 1;
    if (variable.count >= 1 && variable.number >= device->first && last <= device->last)
        return true;
    const HostDevice *next = device + 1;
    if (next != std::end(kDevices) && qstrcmp(next->letters, device->letters) == 0
        && last >= next->first && last <= next->last) {
        error = QString("\"%1\": %2 are %3 and %4 %5; name them apart")
                    .arg(text, FirstAndLast(*device), QLatin1String(device->what),
                         FirstAndLast(*next), QLatin1String(next->what));
    } else {
        error = QString("\"%1\": %2 runs from %3")
                    .arg(text, QLatin1String(device->letters), FirstAndLast(*device));
    }
    return false;
}

bool IsWritable(int deviceType)
{
    const HostDevice *device = FindHostDevice(deviceType);
    return device && device->writable;
}

QString ElementName(const Variable &variable, int index, int station)
{
    const HostDevice *device = FindHostDevice(variable.deviceType);
    if (!device)
        return QString();
    QString name = QLatin1String(device->letters)
        + NumberText(*device, variable.number + index * ListUnitsPerElement(variable));
    if (station >= 0)
        name += QString("@%1").arg(station);
    return name;
}

QString VariableName(const Variable &variable, int station)
{
    const HostDevice *device = FindHostDevice(variable.deviceType);
    if (!device)
        return QString();
    QString name = QLatin1String(device->letters) + NumberText(*device, variable.number);
    if (variable.count > 1)
        name += QString(":%1").arg(variable.count);
    name += SuffixOf(variable.type);
    if (station >= 0)
        name += QString("@%1").arg(station);
    return name;
}

QString AddressText(const Variable &variable)
{
    const HostDevice *device = FindHostDevice(variable.deviceType);
    return device ? NumberText(*device, variable.number) : QString();
}

int FirstOffset(const Variable &variable)
{
    const HostDevice *device = FindHostDevice(variable.deviceType);
    return device ? variable.number - device->first : variable.number;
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
    return ValueWidth(variable.deviceType) == 4 ? 2 * variable.count : ListCount(variable);
}

int ValueWidth(int deviceType)
{
    const HostDevice *device = FindHostDevice(deviceType);
    return device ? device->width : 1;
}

bool IsRegisterPair(const Variable &variable)
{
    return IsPairType(variable.type) && ValueWidth(variable.deviceType) == 2;
}

int ElementWidth(const Variable &variable)
{
    return IsRegisterPair(variable) ? 4 : ValueWidth(variable.deviceType);
}

} // namespace dvphost
