#include "tools/common/value_text.h"

namespace dvptools {

bool ReadInteger(const QString &text, qint64 &value)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = trimmed.mid(2).toLongLong(&ok, 16);
    else
        value = trimmed.toLongLong(&ok, 10);
    return ok;
}

QString OctalRefusal(const QString &text, const QString &prefix, const QString &range)
{
    return QString("\"%1\": %2 numbers are octal, %3").arg(text, prefix, range);
}

QString FitRefusal(const QString &text, const QString &what, qint64 lowest, qint64 highest)
{
    return QString("\"%1\" does not fit %2 (%3 to %4)").arg(text, what).arg(lowest).arg(highest);
}

QString PointRefusal(const QString &text)
{
    return QString("\"%1\": a point takes 0 or 1").arg(text);
}

} // namespace dvptools
