// JSON text written straight into bytes, exactly as QJsonDocument's compact
// form writes the same object: members in the order of their keys, numbers
// and strings in its spelling. A poll pass is thousands of values several
// hundred times a second, more than a QJsonObject tree per pass keeps up with.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QVarLengthArray>

namespace dvphost {

// int in Qt 5, qsizetype in Qt 6.
using ByteCount = decltype(QByteArray().size());

class JsonArrayText;

// An object written at the end of `json`, members in any order, each key
// once (plain ASCII). Nested objects and arrays are written in place by a
// function given the nested writer. close() ends it.
class JsonObjectText {
public:
    explicit JsonObjectText(QByteArray &json);

    JsonObjectText &add(const char *key, const QString &text);
    // A literal would pass for a bool: say QStringLiteral.
    JsonObjectText &add(const char *key, const char *text) = delete;
    JsonObjectText &add(const char *key, bool value);
    JsonObjectText &add(const char *key, int value) { return add(key, double(value)); }
    JsonObjectText &add(const char *key, qint64 value) { return add(key, double(value)); }
    // As QJsonValue holds every number: a double.
    JsonObjectText &add(const char *key, double value);
    JsonObjectText &add(const char *key, const QJsonValue &value);
    template <typename Write> JsonObjectText &addObject(const char *key, Write write);
    template <typename Write> JsonObjectText &addArray(const char *key, Write write);

    // Puts the members in the order of their keys where they came otherwise.
    void close();

private:
    // A member's text, "key":value, in json_.
    struct Member {
        const char *key;
        ByteCount begin;
        ByteCount end;
    };

    // Writes "key": and notes where the member begins.
    QByteArray &startMember(const char *key);
    void endMember() { members_.back().end = json_.size(); }
    void sortMembers();

    QByteArray &json_;
    ByteCount open_;
    bool inOrder_ = true;
    QVarLengthArray<Member, 12> members_;
};

// An array written at the end of `json`; close() ends it.
class JsonArrayText {
public:
    explicit JsonArrayText(QByteArray &json);

    template <typename Write> JsonArrayText &addObject(Write write);
    void close() { json_.append(']'); }

private:
    QByteArray &startElement();

    QByteArray &json_;
    bool empty_ = true;
};

// A value's text, appended to `json`.
void AppendJsonString(const QString &text, QByteArray &json);
void AppendJsonNumber(double value, QByteArray &json);

template <typename Write> JsonObjectText &JsonObjectText::addObject(const char *key, Write write)
{
    JsonObjectText object(startMember(key));
    write(object);
    object.close();
    endMember();
    return *this;
}

template <typename Write> JsonObjectText &JsonObjectText::addArray(const char *key, Write write)
{
    JsonArrayText array(startMember(key));
    write(array);
    array.close();
    endMember();
    return *this;
}

template <typename Write> JsonArrayText &JsonArrayText::addObject(Write write)
{
    JsonObjectText object(startElement());
    write(object);
    object.close();
    return *this;
}

} // namespace dvphost
