// Every device row end to end, in process: the host's names against the
// simulator's --set names, and values from the simulator through the driver's
// frames and image to the host, and from the host into the simulator, in both
// frame variants. The host's table is held to the driver's by
// PlcVariableTest and the driver's to the simulator's by support/sim_areas.h;
// the letters, which only the host and the simulator have, are held here.
#include "support/host_fixture.h"
#include "support/sim_areas.h"
#include "tools/host/model/plc_variable.h"
#include "tools/host/model/value_codec.h"
#include "tools/host/model/write_assignment.h"
#include "tools/host/presentation/pass_outcome.h"
#include "tools/sim/initial_values.h"

#include <QStringList>

namespace dvphost {
namespace {

constexpr int kStation = 1;

Variable ElementOf(int deviceType, int number, int count = 1)
{
    Variable variable;
    variable.deviceType = deviceType;
    variable.number = number;
    variable.count = count;
    variable.station = kStation;
    return variable;
}

// What dvp-sim --set NAME=1 sets, or the reason it refuses.
dvpsim::InitialValue SimElement(const QString &name)
{
    dvpsim::InitialValue initial;
    QString reason;
    EXPECT_TRUE(dvpsim::ParseInitialValue(name + QStringLiteral("=1"), initial, reason))
        << name.toStdString() << ": " << reason.toStdString();
    return initial;
}

// A name the host reads or writes is one --set takes, for the same element:
// a device added without its simulator letters, or numbered otherwise
// (octal X and Y, counters from 200), fails here.
TEST(DeviceRoundTripTest, TheHostNamesEveryElementAsTheSimulatorsSetNamesIt)
{
    for (const dvp::DeviceRow &row : dvp::kDeviceTable) {
        const HostDevice *device = FindHostDevice(row.deviceType);
        ASSERT_NE(device, nullptr) << row.deviceType;
        for (const int number : {device->first, (device->first + device->last) / 2, device->last}) {
            const QString name = ElementName(ElementOf(row.deviceType, number), 0);
            SCOPED_TRACE(name.toStdString());
            Variable parsed;
            QString error;
            ASSERT_TRUE(ParseVariable(name, parsed, error)) << error.toStdString();
            EXPECT_EQ(parsed.deviceType, row.deviceType);
            EXPECT_EQ(parsed.number, number);
            const dvpsim::InitialValue initial = SimElement(name);
            EXPECT_EQ(initial.area, AreaOf(row.deviceType));
            EXPECT_EQ(initial.index, number - device->first);
        }
    }
}

struct Variant {
    const char *name;
    int32_t frameVariant;
};

class DeviceRoundTripVariantTest : public HostFixture, public testing::WithParamInterface<Variant> {
protected:
    // Two elements at each end of the device: the segments and the last
    // number are where a numbering slip shows.
    QList<Variable> EndsOf(const HostDevice &device) const
    {
        return {ElementOf(device.deviceType, device.first, 2),
                ElementOf(device.deviceType, device.last - 1, 2)};
    }

    // Patterns that are not 0, differ from element to element and from the
    // written ones, and for words and 32-bit values set the top bit.
    static QVector<qint64> Patterns(const HostDevice &device, int end, bool written)
    {
        switch (device.width) {
        case 1:
            return end == 0 ? QVector<qint64>{written ? 0 : 1, written ? 1 : 0}
                            : QVector<qint64>{written ? 1 : 0, written ? 0 : 1};
        case 2: return {(written ? 0x8421 : 0x1248) + end, (written ? 0x7BDE : 0xEDB7) - end};
        default:
            return {(written ? 0x87654321LL : 0x12345678LL) + end,
                    (written ? 0x00010002LL : 0xFEDCBA98LL) - end};
        }
    }

    void SetInSimulator(const Variable &variable, const QVector<qint64> &patterns)
    {
        QList<dvpsim::InitialValue> values;
        for (int i = 0; i < variable.count; ++i) {
            const QString text =
                ElementName(variable, i) + QStringLiteral("=") + QString::number(patterns.at(i));
            dvpsim::InitialValue value;
            QString reason;
            ASSERT_TRUE(dvpsim::ParseInitialValue(text, value, reason)) << reason.toStdString();
            values.append(value);
        }
        dvpsim::ApplyInitialValues(line, values);
    }

    QVector<qint64> InSimulator(const Variable &variable)
    {
        QVector<qint64> patterns;
        for (int i = 0; i < variable.count; ++i) {
            const dvpsim::InitialValue element = SimElement(ElementName(variable, i));
            patterns.append(dvpsim::PlcMemory::isBitArea(element.area)
                                ? qint64(Plc().bit(element.area, element.index))
                                : qint64(Plc().value(element.area, element.index)));
        }
        return patterns;
    }

    // As dvp-host write does it: the values as text, parsed, encoded, queued.
    void Write(const Variable &variable, const QVector<qint64> &patterns)
    {
        // Points take 0 or 1; words and 32-bit values as the bit patterns they are.
        const bool points = ValueWidth(variable.deviceType) == 1;
        QStringList texts;
        for (qint64 pattern : patterns)
            texts.append(points ? QString::number(pattern)
                                : QStringLiteral("0x") + QString::number(pattern, 16));
        WriteItem item;
        QString error;
        const QString assignment = ElementName(variable, 0) + QStringLiteral("=") + texts.join(',');
        ASSERT_TRUE(ParseAssignment(assignment, item, error)) << error.toStdString();
        item.variable.station = kStation;
        ASSERT_EQ(item.values, patterns);
        const QByteArray bytes = EncodeValues(item.variable, item.values, WordOrder::LowFirst);
        ASSERT_NE(driver->SetRegisterData(VariableName(item.variable), item.variable.deviceType,
                                          AddressText(item.variable), kStation, bytes,
                                          TransferCount(item.variable), 0, 0),
                  0);
        // Two elements take at most a frame per segment.
        for (const ExchangeResult &exchange : RunExchanges(2)) {
            if (exchange.sent) {
                EXPECT_EQ(exchange.result.status, StatusAccepted) << exchange.request.constData();
            }
        }
        EXPECT_FALSE(Exchange().sent);
    }

    // As dvp-host read does it: one pass over the read list, then the image.
    QList<QVector<qint64>> Read(const QList<Variable> &variables)
    {
        Rebuild(ReadItems(variables));
        const int blocks = int(driver->readListSnapshot().size());
        for (const ExchangeResult &exchange : RunExchanges(blocks))
            EXPECT_EQ(exchange.result.status, StatusAccepted) << exchange.request.constData();
        QList<QVector<qint64>> values;
        for (const Variable &variable : variables) {
            QByteArray bytes;
            driver->GetRegisterData(variable.deviceType, AddressText(variable), kStation, bytes,
                                    TransferCount(variable));
            values.append(DecodeValues(variable, bytes, WordOrder::LowFirst));
        }
        Rebuild({}); // the next device's writes go out alone
        return values;
    }
};

TEST_P(DeviceRoundTripVariantTest, EveryDeviceCarriesValuesBothWays)
{
    info.FrameVariant = GetParam().frameVariant;
    info.WriteMode = WriteModeQueued;
    const bool binary = info.FrameVariant != 0;
    for (const dvp::DeviceRow &row : dvp::kDeviceTable) {
        const HostDevice &device = *FindHostDevice(row.deviceType);
        SCOPED_TRACE(device.what);
        const QList<Variable> ends = EndsOf(device);
        if (device.writable) {
            for (int end = 0; end < int(ends.size()); ++end) {
                SCOPED_TRACE(VariableName(ends.at(end)).toStdString());
                Write(ends.at(end), Patterns(device, end, true));
                EXPECT_EQ(InSimulator(ends.at(end)), Patterns(device, end, true));
            }
        }
        // The binary variant's read replies carry half of each 32-bit
        // counter: the host refuses to read them in it.
        if (binary && device.width == 4)
            continue;
        for (int end = 0; end < int(ends.size()); ++end)
            SetInSimulator(ends.at(end), Patterns(device, end, false));
        const QList<QVector<qint64>> values = Read(ends);
        for (int end = 0; end < int(ends.size()); ++end)
            EXPECT_EQ(values.at(end), Patterns(device, end, false))
                << VariableName(ends.at(end)).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, DeviceRoundTripVariantTest,
                         testing::Values(Variant{"Ascii", 0}, Variant{"Binary", 1}),
                         [](const testing::TestParamInfo<Variant> &param) {
                             return param.param.name;
                         });

} // namespace
} // namespace dvphost
