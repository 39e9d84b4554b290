/*
 * Holds the host's reading of variable texts such as D100:4/u32@2 to the numbering of the PLC.
 * ParseVariable turns a text into a Variable or a message, and the other functions are then asked
 * about that Variable: what its elements are called, which address text the driver gets, and where
 * the transfer starts and how long it is. One test walks the driver's own device table instead, so
 * that the host's table cannot drift from it unnoticed.
 */
#include "tools/host/model/plc_variable.h"

#include "dvp_driver.h"
#include "src/device/device_table.h"
#include "support/no_device.h"

#include <gtest/gtest.h>

namespace dvphost {
namespace {

struct GoodVariable {
    const char *text;
    int deviceType;
    // -1 where the text has no @ part.
    int station;
    const char *lastElement; // name of the last element
    const char *addressText; // what the driver is given
    // Counted from the device's first element, not taken from the number as written: Y370 is
    // octal, 3 * 64 + 7 * 8 = 248, and CV255 gives 55 because the 32-bit counters start at CV200.
    int firstOffset;
    // Points for bit devices, words for the rest: X0:9 takes 9, while D100:4/u32 takes 8, two
    // registers for each of four values.
    int transferCount;
};

TEST(PlcVariableTest, ParsesEveryDeviceAsThePlcNumbersIt)
{
    const GoodVariable cases[] = {
        {"X17", DevX, -1, "X17", "17", 15, 1},
        {"x0:9", DevX, -1, "X10", "0", 0, 9}, // octal counting: X7 is followed by X10
        {"Y370:8", DevY, -1, "Y377", "370", 248, 8},
        {"M1528:16", DevM, -1, "M1543", "1528", 1528, 16},
        {"S1023", DevS, -1, "S1023", "1023", 1023, 1},
        {"T5", DevT, -1, "T5", "5", 5, 1},
        {"C255", DevC, -1, "C255", "255", 255, 1},
        {"D4090:10@2", DevD, 2, "D4099", "4090", 4090, 10},
        {"TV5", DevTV, -1, "TV5", "5", 5, 1},
        {"CV199", DevCV, -1, "CV199", "199", 199, 1},
        {"CV200:3@247", DevCV32, 247, "CV202", "200", 0, 6}, // two words per counter
        {"cv255", DevCV32, -1, "CV255", "255", 55, 2},
        {"D100:4/u32", DevD, -1, "D106", "100", 100, 8}, // a pair of registers per value
        {"D9998/F32@3", DevD, 3, "D9998", "9998", 9998, 2},
        {"D0@2/i32", DevD, 2, "D0", "0", 0, 2},
        {"TV0:2/i16", DevTV, -1, "TV1", "0", 0, 2},
        {"CV200:2/hex", DevCV32, -1, "CV201", "200", 0, 4}, // the counters stay 32-bit
        {"CV254:2/i32", DevCV32, -1, "CV255", "254", 54, 4},
    };
    for (const GoodVariable &c : cases) {
        SCOPED_TRACE(c.text);
        Variable variable;
        QString error;
        ASSERT_TRUE(ParseVariable(QString::fromLatin1(c.text), variable, error))
            << error.toStdString();
        EXPECT_EQ(variable.deviceType, c.deviceType);
        EXPECT_EQ(variable.station, c.station);
        // Asking for the last element tests the step between names too: with /u32 it is two
        // registers, so D100:4 ends at 100 + 3 * 2, D106.
        EXPECT_EQ(ElementName(variable, variable.count - 1), QLatin1String(c.lastElement));
        EXPECT_EQ(AddressText(variable), QLatin1String(c.addressText));
        EXPECT_EQ(FirstOffset(variable), c.firstOffset);
        EXPECT_EQ(TransferCount(variable), c.transferCount);
    }
}

TEST(PlcVariableTest, RefusesWithASentenceNamingTheText)
{
    // The range has to cover the whole run, not just its start: D9990:6/f32 needs 12 registers and
    // would end at D10001. A number too long for an integer must be refused as out of range, not
    // wrapped into a valid one.
    const struct {
        const char *text;
        const char *words; // part of the message
    } cases[] = {
        {"X8", "octal"},
        {"Y400", "Y0 to Y377"},
        {"D10000", "D0 to D9999"},
        {"M4096", "M0 to M4095"},
        {"CV256", "CV0 to CV255"},
        {"CV198:4", "16-bit"}, // mixes the two counter kinds
        {"D9999:2", "D0 to D9999"},
        {"Q5", "unknown device"},
        {"D100:0", "count"},
        {"D100@0", "station"},
        {"D100@248", "station"},
        {"D", "expected DEVICE NUMBER"},
        {"D1:2:3", "expected DEVICE NUMBER"},
        {"D99999999999999999999", "D0 to D9999"},
        {"D9999/i32", "D0 to D9999"}, // the pair's second register is past the device
        {"D9990:6/f32", "D0 to D9999"},
        {"M0/u16", "points take no value type"},
        {"CV200/f32", "32-bit counter values"},
        {"CV200/i16", "32-bit counter values"},
        {"D0/i64", "unknown type /i64"},
        {"D0/i32@1/u32", "expected DEVICE NUMBER"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Variable variable;
        QString error;
        EXPECT_FALSE(ParseVariable(QString::fromLatin1(c.text), variable, error));
        // The whole text has to stand in the message, not only the part that was refused.
        EXPECT_TRUE(error.contains(QLatin1String(c.text))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.words))) << error.toStdString();
    }
}

// The host names each device of the driver as the driver's table numbers
// it: a device left out of the host's table, or given another width, would
// read as points and refuse writes.
TEST(PlcVariableTest, NamesEveryDeviceOfTheDriverAsItsTableDoes)
{
    for (const dvp::DeviceRow &row : dvp::kDeviceTable) {
        SCOPED_TRACE(row.deviceType);
        const HostDevice *device = FindHostDevice(row.deviceType);
        ASSERT_NE(device, nullptr);
        // A kind that is neither Bit nor Word is expected to be 4 wide, so a new kind of another
        // width needs its own branch here.
        const int width = row.kind == dvp::ElementKind::Bit ? 1
            : row.kind == dvp::ElementKind::Word            ? 2
                                                            : 4;
        EXPECT_EQ(device->width, width);
        EXPECT_EQ(device->base, row.numberBase);
        EXPECT_EQ(device->first, row.firstNumber);
        // Both ends count: a device numbered from 200 to 255 has 56 elements.
        EXPECT_EQ(device->last - device->first + 1, row.elementsOnPlc);
        EXPECT_EQ(device->writable, row.writeFunction != dvp::kFunctionNone);
    }
    EXPECT_EQ(FindHostDevice(kNoDevice), nullptr);
}

TEST(PlcVariableTest, NamesCarryCountAndStationWhenAsked)
{
    Variable variable;
    QString error;
    ASSERT_TRUE(ParseVariable(QStringLiteral("Y6:4"), variable, error));
    EXPECT_EQ(VariableName(variable), QStringLiteral("Y6:4"));
    EXPECT_EQ(VariableName(variable, 3), QStringLiteral("Y6:4@3"));
    // Elements count from 0 and in octal: Y6, Y7, Y10.
    EXPECT_EQ(ElementName(variable, 2, 3), QStringLiteral("Y10@3"));
    ASSERT_TRUE(ParseVariable(QStringLiteral("D200:3/F32"), variable, error));
    // The type is written in lower case however it was entered, and the station is the one passed
    // in, as the text itself gives none.
    EXPECT_EQ(VariableName(variable, 2), QStringLiteral("D200:3/f32@2"));
    EXPECT_EQ(ElementName(variable, 1), QStringLiteral("D202"));
}

} // namespace
} // namespace dvphost
