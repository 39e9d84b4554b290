#include "tools/host/model/value_codec.h"

#include "tools/common/value_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace dvphost {

namespace {

enum class Shown { Point, Unsigned, Signed, Hex, Float };

struct Format {
    Shown shown;
    int bits; // 1, 16 or 32
};

Format FormatOf(const Variable &variable, const ValueStyle &style)
{
    const int width = ElementWidth(variable);
    if (width == 1)
        return {Shown::Point, 1};
    const int bits = 8 * width;
    switch (variable.type) {
    case ValueType::I16:
    case ValueType::I32: return {Shown::Signed, bits};
    case ValueType::U16:
    case ValueType::U32: return {Shown::Unsigned, bits};
    case ValueType::Hex: return {Shown::Hex, bits};
    case ValueType::F32: return {Shown::Float, bits};
    case ValueType::Native: break;
    }
    if (style.hex)
        return {Shown::Hex, bits};
    return {style.isSigned ? Shown::Signed : Shown::Unsigned, bits};
}

quint64 MaskOf(int bits)
{
    return (quint64(1) << bits) - 1;
}

qint64 SignedOf(qint64 pattern, int bits)
{
    return (pattern >> (bits - 1)) != 0 ? pattern - (qint64(1) << bits) : pattern;
}

float FloatOf(qint64 pattern)
{
    const quint32 bits = quint32(pattern);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

qint64 PatternOf(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return qint64(bits);
}

// The shortest text that reads back as the same float: 0.1, not 0.100000001.
QString FloatText(float value)
{
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, int(written.ptr - text));
}

// The register pair as one 32-bit value, whichever word comes first.
quint32 JoinWords(quint32 first, quint32 second, WordOrder order)
{
    return order == WordOrder::LowFirst ? first | (second << 16) : second | (first << 16);
}

QString RangeWords(const Variable &variable, int bits)
{
    switch (variable.type) {
    case ValueType::I16:
    case ValueType::U16:
    case ValueType::I32:
    case ValueType::U32: return SuffixOf(variable.type).mid(1);
    default: return QString("%1 bits").arg(bits);
    }
}

bool ParseFloat(const QString &text, qint64 &pattern, QString &error)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        error = QString("\"%1\" is not a number").arg(text);
        return false;
    }
    if (std::fabs(value) > double(std::numeric_limits<float>::max())) {
        error = QString("\"%1\" does not fit f32").arg(text);
        return false;
    }
    pattern = PatternOf(float(value));
    return true;
}

} // namespace

QByteArray EncodeValues(const Variable &variable, const QVector<qint64> &patterns, WordOrder order)
{
    const int width = ElementWidth(variable);
    const bool swapWords = IsRegisterPair(variable) && order == WordOrder::HighFirst;
    QByteArray bytes;
    bytes.reserve(width * int(patterns.size()));
    for (const qint64 value : patterns) {
        quint64 pattern = quint64(value);
        if (swapWords)
            pattern = ((pattern & 0xFFFF) << 16) | ((pattern >> 16) & 0xFFFF);
        for (int i = 0; i < width; ++i)
            bytes.append(char((pattern >> (8 * i)) & 0xFF));
    }
    return bytes;
}

QVector<qint64> DecodeValues(const Variable &variable, const QByteArray &bytes, WordOrder order)
{
    const int width = ElementWidth(variable);
    const bool pair = IsRegisterPair(variable);
    QVector<qint64> patterns;
    patterns.reserve(variable.count);
    for (int element = 0; element < variable.count; ++element) {
        quint64 pattern = 0;
        for (int i = 0; i < width; ++i) {
            const int index = element * width + i;
            if (index < int(bytes.size()))
                pattern |= quint64(quint8(bytes.at(index))) << (8 * i);
        }
        if (width == 1)
            pattern = pattern != 0 ? 1 : 0;
        else if (pair)
            pattern = JoinWords(quint32(pattern & 0xFFFF), quint32(pattern >> 16), order);
        patterns.append(qint64(pattern));
    }
    return patterns;
}

bool ParseValue(const Variable &variable, const QString &text, qint64 &pattern, QString &error)
{
    const Format format = FormatOf(variable, ValueStyle{});
    if (format.shown == Shown::Float)
        return ParseFloat(text, pattern, error);
    qint64 parsed = 0;
    if (!dvptools::ReadInteger(text, parsed)) {
        bool fraction = false;
        text.trimmed().toDouble(&fraction);
        if (fraction && format.bits > 1) {
            Variable asFloat = variable;
            asFloat.type = ValueType::F32;
            error = QString("\"%1\" is not a whole number: %2 takes whole numbers; write %3=%1 "
                            "for a float in a register pair")
                        .arg(text, VariableName(variable), VariableName(asFloat));
        } else {
            error = QString("\"%1\" is not a number").arg(text);
        }
        return false;
    }
    const int bits = format.bits;
    qint64 lowest = -(qint64(1) << (bits - 1));
    qint64 highest = qint64(MaskOf(bits));
    if (variable.type == ValueType::I16 || variable.type == ValueType::I32)
        highest = -lowest - 1;
    else if (variable.type == ValueType::U16 || variable.type == ValueType::U32 || bits == 1)
        lowest = 0;
    if (parsed < lowest || parsed > highest) {
        error = bits == 1 ? dvptools::PointRefusal(text)
                          : dvptools::FitRefusal(text, RangeWords(variable, bits), lowest, highest);
        return false;
    }
    pattern = qint64(quint64(parsed) & MaskOf(bits));
    return true;
}

QString FormatValue(const Variable &variable, qint64 pattern, const ValueStyle &style)
{
    const Format format = FormatOf(variable, style);
    switch (format.shown) {
    case Shown::Float: return FloatText(FloatOf(pattern));
    case Shown::Hex:
        return QStringLiteral("0x")
            + QString::number(quint64(pattern) & MaskOf(format.bits), 16)
                  .toUpper()
                  .rightJustified(format.bits / 4, QLatin1Char('0'));
    case Shown::Signed: return QString::number(SignedOf(pattern, format.bits));
    case Shown::Point:
    case Shown::Unsigned: break;
    }
    return QString::number(pattern);
}

QJsonValue ValueJson(const Variable &variable, qint64 pattern, const ValueStyle &style)
{
    const Format format = FormatOf(variable, style);
    if (format.shown == Shown::Float) {
        // Through the shortest text, so that 0.1 stays 0.1 and not 0.10000000149.
        return QJsonValue(FloatText(FloatOf(pattern)).toDouble());
    }
    if (format.shown == Shown::Signed)
        return QJsonValue(double(SignedOf(pattern, format.bits)));
    return QJsonValue(double(pattern));
}

} // namespace dvphost
