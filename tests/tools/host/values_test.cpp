#include "tools/host/value_codec.h"
#include "tools/host/write_assignment.h"

#include "dvp_driver.h"

#include <gtest/gtest.h>

namespace dvphost {
namespace {

TEST(ValuesTest, EncodesLeastSignificantByteFirstAndDecodesBack)
{
    const struct {
        int deviceType;
        QVector<qint64> values;
        QByteArray bytes;
        QVector<qint64> asSigned;
    } cases[] = {
        {DevM, {1, 0, 1}, QByteArray("\x01\x00\x01", 3), {1, 0, 1}},
        {DevD, {0x1234, 65535}, QByteArray("\x34\x12\xFF\xFF", 4), {0x1234, -1}},
        {DevD, {-2}, QByteArray("\xFE\xFF", 2), {-2}},
        {DevCV32, {100000, -1}, QByteArray("\xA0\x86\x01\x00\xFF\xFF\xFF\xFF", 8), {100000, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.deviceType);
        EXPECT_EQ(EncodeValues(c.deviceType, c.values), c.bytes);
        EXPECT_EQ(DecodeValues(c.deviceType, c.bytes, int(c.values.size()), true), c.asSigned);
    }
    EXPECT_EQ(DecodeValues(DevD, QByteArray("\xFE\xFF", 2), 1, false), QVector<qint64>{65534});
}

TEST(ValuesTest, DecodingReadsMissingBytesAsZeroAndAnyNonZeroPointAsOn)
{
    EXPECT_EQ(DecodeValues(DevD, QByteArray("\x01", 1), 2, false), (QVector<qint64>{1, 0}));
    EXPECT_EQ(DecodeValues(DevY, QByteArray("\x05", 1), 1, false), QVector<qint64>{1});
}

TEST(ValuesTest, ParsesValuesWithinTheElementWidth)
{
    const struct {
        int deviceType;
        const char *text;
        bool ok;
        qint64 value;
    } cases[] = {
        {DevM, "1", true, 1},          {DevM, "2", false, 0},
        {DevD, "-32768", true, -32768}, {DevD, "65535", true, 65535},
        {DevD, "65536", false, 0},     {DevD, "-32769", false, 0},
        {DevD, "0x04d2", true, 1234},  {DevD, "12a", false, 0},
        {DevD, "", false, 0},          {DevCV32, "4294967295", true, 4294967295LL},
        {DevCV32, "-2147483648", true, -2147483648LL}, {DevCV32, "4294967296", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        qint64 value = 0;
        QString error;
        EXPECT_EQ(ParseValue(c.deviceType, QString::fromLatin1(c.text), value, error), c.ok);
        if (c.ok)
            EXPECT_EQ(value, c.value);
        else
            EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ValuesTest, FormatsHexAsTheBitPatternOfTheElement)
{
    ValueStyle hex;
    hex.hex = true;
    EXPECT_EQ(FormatValue(DevD, 1234, hex), QStringLiteral("0x04D2"));
    EXPECT_EQ(FormatValue(DevD, -1, hex), QStringLiteral("0xFFFF"));
    EXPECT_EQ(FormatValue(DevCV32, -2, hex), QStringLiteral("0xFFFFFFFE"));
    EXPECT_EQ(FormatValue(DevM, 1, hex), QStringLiteral("1"));
    EXPECT_EQ(FormatValue(DevD, -5, ValueStyle{}), QStringLiteral("-5"));
}

TEST(ValuesTest, AssignmentsGiveConsecutiveElementsOrASentence)
{
    WriteItem item;
    QString error;
    ASSERT_TRUE(ParseAssignment(QStringLiteral("D100@2=1,-2,0x10"), item, error))
        << error.toStdString();
    EXPECT_EQ(item.variable.deviceType, DevD);
    EXPECT_EQ(item.variable.count, 3);
    EXPECT_EQ(item.variable.station, 2);
    EXPECT_EQ(item.values, (QVector<qint64>{1, -2, 16}));

    const struct {
        const char *text;
        const char *words;
    } bad[] = {
        {"D100", "VAR=VALUE"},
        {"X0=1", "cannot be written"},
        {"D100:2=1", "count of 2"},
        {"D9999=1,2", "D0 to D9999"},  // the values run past the device
        {"M0=1,,0", "not a number"},
        {"Y0=2", "0 or 1"},
        {"Q1=1", "unknown device"},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(ParseAssignment(QString::fromLatin1(c.text), item, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.words))) << error.toStdString();
    }
}

} // namespace
} // namespace dvphost
