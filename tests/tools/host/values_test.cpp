/*
 * Checks how PLC values move between typed text, raw bit patterns and the bytes of a transfer, and
 * how a whole assignment is taken apart. The pattern is the form in the middle: ParseValue makes
 * it from text, EncodeValues turns it into bytes, and DecodeValues, FormatValue and ValueJson lead
 * back out. The variable, itself parsed from text such as D0:2/f32, decides the width, the range
 * and the printed form at each step. ParseAssignment joins these steps, giving a variable and its
 * patterns or a sentence that says what to write instead.
 */
#include "tools/host/model/value_codec.h"
#include "tools/host/model/write_assignment.h"

#include "dvp_driver.h"

#include <QJsonValue>

#include <gtest/gtest.h>

namespace dvphost {
namespace {

// Uses EXPECT_TRUE because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one. After a failed parse the test therefore goes on with whatever the
// variable holds.
Variable Parsed(const char *text)
{
    Variable variable;
    QString error;
    EXPECT_TRUE(ParseVariable(QString::fromLatin1(text), variable, error)) << error.toStdString();
    return variable;
}

TEST(ValuesTest, EncodesLeastSignificantByteFirstAndDecodesBack)
{
    const struct {
        const char *variable;
        // Matters only where a value spans two 16-bit registers. D0/u32 with HighFirst sends
        // 0x12345678 as the words 0x1234 and 0x5678, each low byte first: 34 12 78 56.
        WordOrder order;
        // Raw bits without sign extension: 0xFFFFFFFF stands here as 4294967295, not -1, and
        // decoding must give back the same positive number.
        QVector<qint64> patterns;
        // The lengths are spelled out in the rows because the data holds zero bytes, at which a
        // plain C string would end.
        QByteArray bytes;
    } cases[] = {
        {"M0:3", WordOrder::LowFirst, {1, 0, 1}, QByteArray("\x01\x00\x01", 3)},
        {"D0:2", WordOrder::LowFirst, {0x1234, 0xFFFF}, QByteArray("\x34\x12\xFF\xFF", 4)},
        {"CV200:2",
         WordOrder::HighFirst,
         {100000, 0xFFFFFFFF},
         QByteArray("\xA0\x86\x01\x00\xFF\xFF\xFF\xFF", 8)}, // counters ignore the word order
        {"CV200/i32", WordOrder::HighFirst, {100000}, QByteArray("\xA0\x86\x01\x00", 4)},
        {"D0/i32", WordOrder::LowFirst, {0x12345678}, QByteArray("\x78\x56\x34\x12", 4)},
        {"D0/u32", WordOrder::HighFirst, {0x12345678}, QByteArray("\x34\x12\x78\x56", 4)},
        {"D0:2/f32",
         WordOrder::HighFirst,
         {0x40600000, 0xBF800000}, // 3.5, -1.0
         QByteArray("\x60\x40\x00\x00\x80\xBF\x00\x00", 8)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variable);
        const Variable variable = Parsed(c.variable);
        EXPECT_EQ(EncodeValues(variable, c.patterns, c.order), c.bytes);
        EXPECT_EQ(DecodeValues(variable, c.bytes, c.order), c.patterns);
    }
}

TEST(ValuesTest, DecodingReadsMissingBytesAsZeroAndAnyNonZeroPointAsOn)
{
    // Two registers need four bytes and one is given: it becomes the low byte of the first value,
    // and the other three read as zero.
    EXPECT_EQ(DecodeValues(Parsed("D0:2"), QByteArray("\x01", 1), WordOrder::LowFirst),
              (QVector<qint64>{1, 0}));
    EXPECT_EQ(DecodeValues(Parsed("Y0"), QByteArray("\x05", 1), WordOrder::LowFirst),
              QVector<qint64>{1});
}

// Each text as the variable's type parses it, and how it prints and goes
// into JSON again; an empty shown text marks a refused value.
TEST(ValuesTest, TypedValuesParseWithinTheirRangeAndPrintBack)
{
    const struct {
        const char *variable;
        const char *text;
        // The value's bits, cut to its width: -32768 in a 16-bit register is 0x8000, and 3.5 as a
        // float is 0x40600000.
        qint64 pattern;
        const char *shown;
        double json;
        // Part of the expected error sentence; an empty one means that the text must be accepted.
        const char *refusal;
    } cases[] = {
        {"M0", "1", 1, "1", 1, ""},
        {"M0", "2", 0, "", 0, "0 or 1"},
        {"D0", "-32768", 0x8000, "32768", 32768, ""}, // untyped words print unsigned
        {"D0", "65535", 0xFFFF, "65535", 65535, ""},
        {"D0", "65536", 0, "", 0, "does not fit 16 bits (-32768 to 65535)"},
        {"D0", "0x04d2", 1234, "1234", 1234, ""},
        {"D0", "12a", 0, "", 0, "not a number"},
        {"D0", "", 0, "", 0, "not a number"},
        {"D0/i16", "-1", 0xFFFF, "-1", -1, ""},
        {"D0/i16", "32768", 0, "", 0, "does not fit i16 (-32768 to 32767)"},
        {"D0/u16", "-1", 0, "", 0, "does not fit u16 (0 to 65535)"},
        {"D0/hex", "1234", 0x04D2, "0x04D2", 1234, ""},
        {"D0/i32", "-2147483648", 0x80000000, "-2147483648", -2147483648.0, ""},
        {"D0/i32", "2147483647", 0x7FFFFFFF, "2147483647", 2147483647, ""},
        {"D0/i32", "2147483648", 0, "", 0, "does not fit i32"},
        {"D0/i32", "-1", 0xFFFFFFFF, "-1", -1, ""},
        {"D0/u32", "4294967295", 0xFFFFFFFF, "4294967295", 4294967295.0, ""},
        {"D0/u32", "-1", 0, "", 0, "does not fit u32 (0 to 4294967295)"},
        {"D0/f32", "3.5", 0x40600000, "3.5", 3.5, ""},
        {"D0/f32", "-0.1", 0xBDCCCCCD, "-0.1", -0.1, ""}, // the shortest text that reads back
        {"D0/f32", "1e38", 0x7E967699, "1e+38", 1e38, ""},
        {"D0/f32", "0", 0, "0", 0, ""},
        {"D0/f32", "1e39", 0, "", 0, "does not fit f32"},
        {"D0/f32", "nan", 0, "", 0, "not a number"},
        {"D0/f32", "0x10", 0, "", 0, "not a number"},
        {"CV200", "-2147483648", 0x80000000, "2147483648", 2147483648.0, ""},
        {"CV200", "4294967296", 0, "", 0, "does not fit 32 bits"},
        {"CV200/i32", "-2", 0xFFFFFFFE, "-2", -2, ""},
        {"CV200/hex", "255", 0xFF, "0x000000FF", 255, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.variable) + " = " + c.text);
        const Variable variable = Parsed(c.variable);
        qint64 pattern = 0;
        QString error;
        const bool parsed = ParseValue(variable, QString::fromLatin1(c.text), pattern, error);
        // The refusal column also says whether parsing should succeed. A mismatch ends the whole
        // test here, since the checks below would have no meaningful pattern or error to look at.
        ASSERT_EQ(parsed, *c.refusal == 0) << error.toStdString();
        if (!parsed) {
            EXPECT_TRUE(error.contains(QLatin1String(c.refusal))) << error.toStdString();
            continue;
        }
        EXPECT_EQ(pattern, c.pattern);
        EXPECT_EQ(FormatValue(variable, pattern, ValueStyle{}), QLatin1String(c.shown));
        // Compared exactly, so a float must reach JSON through its short decimal form: the 32-bit
        // -0.1 widened to a double would be about -0.1000000015 and would not equal -0.1.
        EXPECT_EQ(ValueJson(variable, pattern, ValueStyle{}).toDouble(), c.json);
    }
}

// A style is a default for words whose variable names no type. 0xFFFB prints as -5 for D0 when
// signed, but stays 65531 for D0/u16, and D0/i32 stays decimal under hex. A point such as M0
// prints as 1 either way.
TEST(ValuesTest, HexAndSignedStylesApplyToUntypedWordsOnly)
{
    ValueStyle hex;
    hex.hex = true;
    ValueStyle isSigned;
    isSigned.isSigned = true;
    EXPECT_EQ(FormatValue(Parsed("D0"), 1234, hex), QStringLiteral("0x04D2"));
    EXPECT_EQ(FormatValue(Parsed("CV200"), 0xFFFFFFFE, hex), QStringLiteral("0xFFFFFFFE"));
    EXPECT_EQ(FormatValue(Parsed("M0"), 1, hex), QStringLiteral("1"));
    EXPECT_EQ(FormatValue(Parsed("D0"), 0xFFFB, isSigned), QStringLiteral("-5"));
    EXPECT_EQ(ValueJson(Parsed("CV200"), 0xFFFFFFFE, isSigned).toDouble(), -2);
    EXPECT_EQ(FormatValue(Parsed("D0/u16"), 0xFFFB, isSigned), QStringLiteral("65531"));
    EXPECT_EQ(FormatValue(Parsed("D0/i32"), 0xFFFFFFFF, hex), QStringLiteral("-1"));
}

TEST(ValuesTest, AssignmentsGiveConsecutiveElementsOrASentence)
{
    WriteItem item;
    QString error;
    // Without a count in the text, the number of values sets it, here three registers from D100.
    // The values become patterns of the register's width, so -2 is stored as 0xFFFE.
    ASSERT_TRUE(ParseAssignment(QStringLiteral("D100@2=1,-2,0x10"), item, error))
        << error.toStdString();
    EXPECT_EQ(item.variable.deviceType, DevD);
    EXPECT_EQ(item.variable.count, 3);
    EXPECT_EQ(item.variable.station, 2);
    EXPECT_EQ(item.values, (QVector<qint64>{1, 0xFFFE, 16}));
    // The same item is filled again, so the count must go from 3 to 2 with nothing left of the
    // first assignment.
    ASSERT_TRUE(ParseAssignment(QStringLiteral("D200:2/f32=3.5,-1"), item, error))
        << error.toStdString();
    EXPECT_EQ(item.variable.count, 2);
    EXPECT_EQ(item.values, (QVector<qint64>{0x40600000, 0xBF800000}));

    // Range checks count registers, not values: D9997:2/i32 needs four, D9997 to D10000, and so
    // runs past D9999. The longer texts pin down the suggested correction as well as the refusal.
    const struct {
        const char *text;
        const char *words;
    } bad[] = {
        {"D100", "VAR=VALUE"},
        {"X0=1", "cannot be written"},
        {"D100:2=1", "count of 2"},
        {"D9999=1,2", "D0 to D9999"}, // the values run past the device
        {"D9997:2/i32=1,2", "D0 to D9999"},
        // A comma in one 32-bit value: a decimal comma, a thousands separator or a list.
        {"D200/f32=3,5",
         "\"D200/f32=3,5\": D200/f32 without a count takes one value: write "
         "D200/f32=3.5, or D200:2/f32=3,5 for 2 values"},
        {"D300/i32=70,000", "write D300/i32=70000, or D300:2/i32=70,000 for 2 values"},
        {"D200/f32=1,2,3", "takes one value: D200:3/f32=1,2,3 for 3 values"},
        {"D100=1.5",
         "\"1.5\" is not a whole number: D100 takes whole numbers; write "
         "D100/f32=1.5 for a float"},
        {"M0=1,,0", "not a number"},
        {"Y0=2", "0 or 1"},
        {"D0/i16=40000", "does not fit i16"},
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
