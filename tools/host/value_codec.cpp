#include "tools/host/value_codec.h"

#include "tools/host/plc_variable.h"

namespace dvphost {

namespace {

// Widths in bits of one element: the range a written value must fit.
int BitsOf(int deviceType)
{
    const int width = ValueWidth(deviceType);
    return width == 1 ? 1 : 8 * width;
}

} // namespace

QByteArray EncodeValues(int deviceType, const QVector<qint64> &values)
{
    const int width = ValueWidth(deviceType);
    QByteArray bytes;
    bytes.reserve(width * int(values.size()));
    for (const qint64 value : values) {
        const quint64 pattern = quint64(value);
        for (int i = 0; i < width; ++i)
            bytes.append(char((pattern >> (8 * i)) & 0xFF));
    }
    return bytes;
}

QVector<qint64> DecodeValues(int deviceType, const QByteArray &bytes, int count, bool isSigned)
{
    const int width = ValueWidth(deviceType);
    QVector<qint64> values;
    values.reserve(count);
    for (int element = 0; element < count; ++element) {
        quint64 pattern = 0;
        for (int i = 0; i < width; ++i) {
            const int index = element * width + i;
            if (index < int(bytes.size()))
                pattern |= quint64(quint8(bytes.at(index))) << (8 * i);
        }
        qint64 value = qint64(pattern);
        if (width == 1)
            value = pattern != 0 ? 1 : 0;
        else if (isSigned && (pattern >> (8 * width - 1)) != 0)
            value -= qint64(1) << (8 * width);
        values.append(value);
    }
    return values;
}

bool ParseValue(int deviceType, const QString &text, qint64 &value, QString &error)
{
    bool ok = false;
    qint64 parsed = 0;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        parsed = trimmed.mid(2).toLongLong(&ok, 16);
    else
        parsed = trimmed.toLongLong(&ok, 10);
    if (!ok) {
        error = QString("\"%1\" is not a number").arg(text);
        return false;
    }
    const int bits = BitsOf(deviceType);
    const qint64 lowest = bits == 1 ? 0 : -(qint64(1) << (bits - 1));
    const qint64 highest = (qint64(1) << bits) - 1;
    if (parsed < lowest || parsed > highest) {
        error = bits == 1 ? QString("\"%1\": a point takes 0 or 1").arg(text)
                          : QString("\"%1\" does not fit %2 bits (%3 to %4)")
                                .arg(text)
                                .arg(bits)
                                .arg(lowest)
                                .arg(highest);
        return false;
    }
    value = parsed;
    return true;
}

QString FormatValue(int deviceType, qint64 value, const ValueStyle &style)
{
    const int width = ValueWidth(deviceType);
    if (width == 1 || !style.hex)
        return QString::number(value);
    const quint64 mask = (quint64(1) << (8 * width)) - 1;
    const QString digits = QString::number(quint64(value) & mask, 16).toUpper();
    return QStringLiteral("0x") + digits.rightJustified(2 * width, QLatin1Char('0'));
}

} // namespace dvphost
