/*
 * Compares JSON text written piece by piece into a byte array with Qt's own compact output for the
 * same data. Each test fills a JsonObjectText, closes it and holds the bytes against QtText, so
 * number spelling, escapes and member order follow Qt and no expected text is written by hand.
 */
#include "tools/host/presentation/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dvphost {
namespace {

QByteArray QtText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray OneMember(const QJsonValue &value)
{
    // The object text is built up in json itself, so close() must come before the return: until
    // then the closing brace may be missing.
    QByteArray json;
    JsonObjectText object(json);
    object.add("k", value);
    object.close();
    return json;
}

TEST(JsonTextTest, ValuesAreSpelledAsQtSpellsThem)
{
    // Edges where the spelling can change: the sign of zero, whole numbers around 2^53 and 2^63,
    // exponents and the float extremes. JSON has no NaN or infinity; Qt writes null for them.
    const double numbers[] = {0.0,
                              -0.0,
                              7.0,
                              -65536.0,
                              4294967295.0,
                              1e6,
                              1e15,
                              9007199254740992.0, // the last of the exact integers
                              9007199254740994.0,
                              1e16,
                              9223372036854775808.0,
                              -9223372036854775808.0,
                              1e300,
                              0.1,
                              1.5,
                              -2.75,
                              1e-7,
                              double(3.4028234663852886e38f),
                              double(1.17549435e-38f),
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    for (const double number : numbers) {
        SCOPED_TRACE(number);
        EXPECT_EQ(OneMember(number), QtText(QJsonObject{{"k", number}}));
    }
    // A null string, characters that need an escape, UTF-8 of two to four bytes, half a surrogate
    // pair and U+FFFF.
    const QString texts[] = {
        QString(),
        QStringLiteral("D100:4@2"),
        QStringLiteral("say \"no\" \\ then\ttab\nline\r\x01\x1f\x7f end"),
        QString::fromUtf8("caf\xC3\xA9"),
        QString::fromUtf8("\xE2\x82\xAC \xF0\x9F\x98\x80"),
        QString(QChar(0xD800)) + QStringLiteral("lone surrogate"),
        QString(QChar(0xFFFF)),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(OneMember(text), QtText(QJsonObject{{"k", text}}));
    }
    EXPECT_EQ(OneMember(true), QtText(QJsonObject{{"k", true}}));
    EXPECT_EQ(OneMember(QJsonValue()), QtText(QJsonObject{{"k", QJsonValue()}}));
}

TEST(JsonTextTest, MembersComeInTheOrderOfTheirKeysAtEveryDepth)
{
    // QJsonObject sorts its keys by code unit, so the text must run Zeta, _, inner, list, none,
    // zeta whatever the order of the calls. Inside, b, a comes out as a, b and y, x as x, y, while
    // array elements stay as added.
    QByteArray json;
    JsonObjectText object(json);
    object.add("zeta", 1);
    object.addArray("list", [](JsonArrayText &list) {
        list.addObject([](JsonObjectText &element) { element.add("b", 2).add("a", 1); });
        list.addObject([](JsonObjectText &) {});
    });
    object.add("Zeta", QStringLiteral("upper case first"));
    object.addArray("none", [](JsonArrayText &) {});
    object.addObject("inner", [](JsonObjectText &inner) { inner.add("y", false).add("x", 0.5); });
    object.add("_", qint64(-3));
    object.close();

    QJsonObject expected{{"zeta", 1},
                         {"list", QJsonArray{QJsonObject{{"b", 2}, {"a", 1}}, QJsonObject{}}},
                         {"Zeta", "upper case first"},
                         {"none", QJsonArray{}},
                         {"inner", QJsonObject{{"y", false}, {"x", 0.5}}},
                         {"_", -3}};
    EXPECT_EQ(json, QtText(expected));
}

} // namespace
} // namespace dvphost
