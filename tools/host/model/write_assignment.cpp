#include "tools/host/model/write_assignment.h"

#include "tools/host/model/value_codec.h"

#include <QStringList>

namespace dvphost {

namespace {

// A comma in a 32-bit value may be a decimal comma or a thousands
// separator as well as a list: it takes a count to mean a list.
QString ListWithoutCount(const QString &text, const Variable &variable, const QStringList &values)
{
    Variable several = variable;
    several.count = int(values.size());
    const QString joined =
        values.join(variable.type == ValueType::F32 ? QStringLiteral(".") : QString());
    const QString one = values.size() == 2 || variable.type != ValueType::F32
        ? QString("write %1=%2, or ").arg(VariableName(variable), joined)
        : QString();
    return QString("\"%1\": %2 without a count takes one value: %3%4=%5 for %6 values")
        .arg(text, VariableName(variable), one, VariableName(several),
             values.join(QLatin1Char(',')))
        .arg(values.size());
}

} // namespace

bool ParseAssignment(const QString &text, WriteItem &item, QString &error)
{
    const int equals = int(text.indexOf(QLatin1Char('=')));
    if (equals < 0) {
        error = QString("bad write \"%1\": expected VAR=VALUE[,VALUE...], for example D100=1,2")
                    .arg(text);
        return false;
    }
    const QString variableText = text.left(equals);
    WriteItem parsed;
    if (!ParseVariable(variableText, parsed.variable, error))
        return false;
    if (!IsWritable(parsed.variable.deviceType)) {
        error = QString("\"%1\": inputs cannot be written").arg(text);
        return false;
    }
    const QStringList valueTexts = text.mid(equals + 1).split(QLatin1Char(','));
    const bool countGiven = variableText.contains(QLatin1Char(':'));
    if (!countGiven && valueTexts.size() > 1 && IsPairType(parsed.variable.type)) {
        error = ListWithoutCount(text, parsed.variable, valueTexts);
        return false;
    }
    for (const QString &valueText : valueTexts) {
        qint64 value = 0;
        if (!ParseValue(parsed.variable, valueText, value, error)) {
            error = QString("bad value in \"%1\": %2").arg(text, error);
            return false;
        }
        parsed.values.append(value);
    }
    if (countGiven && parsed.variable.count != int(parsed.values.size())) {
        error = QString("\"%1\": %2 values for a count of %3")
                    .arg(text)
                    .arg(parsed.values.size())
                    .arg(parsed.variable.count);
        return false;
    }
    parsed.variable.count = int(parsed.values.size());
    if (!CheckVariableRange(text, parsed.variable, error))
        return false;
    item = parsed;
    return true;
}

} // namespace dvphost
