#include "tools/sim/initial_values.h"

#include "tools/common/line_options.h"
#include "tools/common/value_text.h"

#include <QRegularExpression>
#include <QStringList>

#include <iterator>

namespace dvpsim {

namespace {

QString NumberText(const AreaRow &row, int number)
{
    return QString::number(number, row.numberBase);
}

// "X0 to X377": the element numbers of one row as the PLC writes them.
QString RangeOf(const AreaRow &first, const AreaRow &last)
{
    return QString("%1%2 to %1%3")
        .arg(QLatin1String(first.letters), NumberText(first, first.firstNumber),
             NumberText(last, last.firstNumber + last.elements - 1));
}

// The first and last rows of the letters (side by side in the table); null when none.
const AreaRow *FirstRowOf(const QString &letters)
{
    for (const AreaRow &row : kAreaRows) {
        if (letters == QLatin1String(row.letters))
            return &row;
    }
    return nullptr;
}

const AreaRow *LastRowOf(const AreaRow *first)
{
    const AreaRow *last = first;
    while (last + 1 != std::end(kAreaRows) && SameLetters(last[1].letters, first->letters))
        ++last;
    return last;
}

QString DeviceLetters()
{
    QStringList letters;
    for (const AreaRow &row : kAreaRows) {
        if (!letters.contains(QLatin1String(row.letters)))
            letters.append(QLatin1String(row.letters));
    }
    return letters.join(QLatin1Char(' '));
}

// Points take 0 or 1, words signed or unsigned 16-bit values, the 32-bit
// counters 32-bit ones.
bool FitValue(Area area, const QString &text, uint32_t &value, QString &reason)
{
    qint64 number = 0;
    if (!dvptools::ReadInteger(text, number)) {
        reason = QString("\"%1\" is not a number").arg(text);
        return false;
    }
    if (RowOf(area).cell == Cell::Bit) {
        if (number != 0 && number != 1) {
            reason = dvptools::PointRefusal(text);
            return false;
        }
        value = uint32_t(number);
        return true;
    }
    const int bits = RowOf(area).cell == Cell::Long ? 32 : 16;
    const qint64 lowest = -(qint64(1) << (bits - 1));
    const qint64 highest = (qint64(1) << bits) - 1;
    if (number < lowest || number > highest) {
        reason = dvptools::FitRefusal(text, QString("%1 bits").arg(bits), lowest, highest);
        return false;
    }
    value = uint32_t(number) & uint32_t(highest);
    return true;
}

// The area and index of an element name: the row of its letters whose
// numbers hold the number.
bool FindElement(const QString &letters, const QString &digits, InitialValue &initial,
                 QString &reason)
{
    const QString name = letters.toUpper();
    const AreaRow *first = FirstRowOf(name);
    if (first == nullptr) {
        reason = QString("unknown device \"%1\" (devices: %2)").arg(letters, DeviceLetters());
        return false;
    }
    const QString element = name + digits;
    if (first->numberBase == 8 && digits.contains(QRegularExpression(QStringLiteral("[89]")))) {
        reason = dvptools::OctalRefusal(element, name, RangeOf(*first, *first));
        return false;
    }
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok, first->numberBase);
    const AreaRow *last = LastRowOf(first);
    for (const AreaRow *row = first; ok && row <= last; ++row) {
        if (number >= row->firstNumber && number < row->firstNumber + row->elements) {
            initial.area = row->area;
            initial.index = int(number - row->firstNumber);
            return true;
        }
    }
    reason = QString("\"%1\": %2 runs from %3").arg(element, name, RangeOf(*first, *last));
    return false;
}

} // namespace

QString InitialValueHelp()
{
    QStringList names;
    for (const AreaRow &row : kAreaRows) {
        QString name = RangeOf(row, row).replace(QStringLiteral(" to "), QStringLiteral("-"));
        if (row.numberBase == 8)
            name += QStringLiteral(" (octal)");
        if (row.cell == Cell::Long)
            name += QStringLiteral(" (32-bit)");
        names.append(name);
    }
    return QString("Start value, repeatable: VAR=VALUE for an element of %1, e.g. D100=5, "
                   "X17=1, CV200=100000; 2:D100=5 for station 2 alone.")
        .arg(names.join(QStringLiteral(", ")));
}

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
    if (!FindElement(match.captured(2), match.captured(3), initial, reason)
        || !FitValue(initial.area, match.captured(4).trimmed(), initial.value, reason))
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
