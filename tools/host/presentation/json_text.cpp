/*
 * Appends JSON text to a byte array that the caller owns, spelling simple values by hand and
 * leaving the rest to Qt. For each member the object writer puts down the key, lets the value be
 * appended behind it and records where it ended; close() uses these offsets to reorder members
 * that came out of key order. Nested writers share the one array, so an inner object or array must
 * be closed before its parent goes on, and close() has to be called, since no destructor does it.
 */
#include "tools/host/presentation/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace dvphost {

namespace {

// Integers up to here are whole doubles that Qt writes digit for digit.
constexpr double kExactIntegers = 9007199254740992.0; // 2^53

// Qt's own text of one value, for what the plain paths below leave to it.
void AppendAsQtWritesIt(const QJsonValue &value, QByteArray &json)
{
    // QJsonDocument holds an array or an object, not a bare value, so 1.5 goes in as [1.5] and
    // loses its brackets below.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    json.append(array.constData() + 1, array.size() - 2); // without [ and ]
}

// Characters the JSON text carries as they are.
bool IsPlain(char16_t c)
{
    return c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\';
}

} // namespace

void AppendJsonString(const QString &text, QByteArray &json)
{
    if (!std::all_of(text.begin(), text.end(), [](QChar c) { return IsPlain(c.unicode()); })) {
        AppendAsQtWritesIt(text, json);
        return;
    }
    // Plain text takes one byte a character, so the final size is known beforehand: abc adds 5
    // bytes with its quotes.
    ByteCount at = json.size();
    json.resize(at + text.size() + 2);
    char *out = json.data();
    out[at++] = '"';
    for (const QChar c : text)
        out[at++] = char(c.unicode());
    out[at] = '"';
}

void AppendJsonNumber(double value, QByteArray &json)
{
    // The range is tested before the cast, because converting a double that qint64 cannot hold is
    // undefined. 3.0 is written as 3; 0.5, NaN and infinity go to Qt.
    if (std::isfinite(value) && std::abs(value) <= kExactIntegers && value == std::trunc(value)) {
        // The longest text here is a sign and 16 digits, so to_chars cannot run out of room.
        char digits[24];
        const char *end = std::to_chars(digits, digits + sizeof digits, qint64(value)).ptr;
        json.append(digits, ByteCount(end - digits));
        return;
    }
    AppendAsQtWritesIt(value, json);
}

JsonObjectText::JsonObjectText(QByteArray &json) : json_(json), open_(json.size())
{
    json_.append('{');
}

QByteArray &JsonObjectText::startMember(const char *key)
{
    // Comparing each key with the one before is enough: if every neighbouring pair is in order, so
    // is the whole.
    const bool first = members_.isEmpty();
    if (!first)
        inOrder_ = inOrder_ && std::strcmp(members_.back().key, key) < 0;
    // ,"key": in one piece: thousands of members a pass.
    const size_t keyLength = std::strlen(key);
    ByteCount at = json_.size();
    json_.resize(at + ByteCount(keyLength) + (first ? 3 : 4));
    char *out = json_.data() + at;
    if (!first)
        *out++ = ',';
    // The range starts after the comma, so that sortMembers() can set commas anew. Only the key's
    // pointer is kept: the key must stay alive until close().
    members_.append(Member{key, at + (first ? 0 : 1), 0});
    *out++ = '"';
    std::memcpy(out, key, keyLength);
    out += keyLength;
    *out++ = '"';
    *out = ':';
    return json_;
}

JsonObjectText &JsonObjectText::add(const char *key, const QString &text)
{
    AppendJsonString(text, startMember(key));
    endMember();
    return *this;
}

JsonObjectText &JsonObjectText::add(const char *key, bool value)
{
    startMember(key).append(value ? "true" : "false");
    endMember();
    return *this;
}

JsonObjectText &JsonObjectText::add(const char *key, double value)
{
    AppendJsonNumber(value, startMember(key));
    endMember();
    return *this;
}

JsonObjectText &JsonObjectText::add(const char *key, const QJsonValue &value)
{
    // Numbers, strings and bools take the typed overloads; null, arrays and objects are left to
    // Qt.
    if (value.isDouble())
        return add(key, value.toDouble());
    if (value.isString())
        return add(key, value.toString());
    if (value.isBool())
        return add(key, value.toBool());
    AppendAsQtWritesIt(value, startMember(key));
    endMember();
    return *this;
}

void JsonObjectText::sortMembers()
{
    QVarLengthArray<Member, 12> sorted = members_;
    std::sort(sorted.begin(), sorted.end(),
              [](const Member &a, const Member &b) { return std::strcmp(a.key, b.key) < 0; });
    // The sorted text is built apart, since the ranges point into json_ and must stay valid until
    // the last one is copied.
    QByteArray text;
    text.reserve(json_.size() - open_);
    for (const Member &member : sorted) {
        if (!text.isEmpty())
            text.append(',');
        text.append(json_.constData() + member.begin, member.end - member.begin);
    }
    // The opening brace at open_ stays. All that follows it is this object's members, as the
    // closing brace is not yet written.
    json_.replace(open_ + 1, json_.size() - open_ - 1, text);
}

void JsonObjectText::close()
{
    if (!inOrder_)
        sortMembers();
    json_.append('}');
}

JsonArrayText::JsonArrayText(QByteArray &json) : json_(json)
{
    json_.append('[');
}

QByteArray &JsonArrayText::startElement()
{
    if (!empty_)
        json_.append(',');
    empty_ = false;
    return json_;
}

} // namespace dvphost
