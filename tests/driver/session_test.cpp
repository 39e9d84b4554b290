#include "support/host_fixture.h"

namespace {

struct Session {
    const char *name;
    int32_t multiStation;
    int32_t frameVariant;
};

class SessionTest : public HostFixture, public testing::WithParamInterface<Session> {
protected:
    int station() const { return info.MultiStation ? 2 : info.Station; }

    void ExpectImageMatchesPlc()
    {
        dvpsim::PlcMemory &plc = Plc(station());
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(Get(DevD, QString::number(i), 1, station()),
                      Words({uint16_t(plc.value(dvpsim::Area::D, i))}))
                << "D" << i;
        }
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(Get(DevM, QString::number(i), 1, station()),
                      QByteArray(1, char(plc.bit(dvpsim::Area::M, i))))
                << "M" << i;
        }
        EXPECT_EQ(Get(DevTV, QStringLiteral("1"), 1, station()),
                  Words({uint16_t(plc.value(dvpsim::Area::TV, 1))}));
    }
};

// Rebuild, cycle, write through SetRegisterData, read back through
// GetRegisterData: the image ends equal to the PLC's memory.
TEST_P(SessionTest, WritesReachThePlcAndReadsComeBack)
{
    info.MultiStation = GetParam().multiStation;
    info.FrameVariant = GetParam().frameVariant;
    info.WriteMode = WriteModeQueued;
    info.MaxBlockLength = 4;
    const int s = station();
    dvpsim::PlcMemory &plc = Plc(s);
    for (int i = 0; i < 10; ++i)
        plc.setValue(dvpsim::Area::D, i, uint32_t(100 + i));
    plc.setBit(dvpsim::Area::M, 9, true);

    Rebuild({Item(DevD, QStringLiteral("0"), 10, s), Item(DevM, QStringLiteral("0"), 16, s),
             Item(DevTV, QStringLiteral("0"), 2, s)});
    const int blocks = int(driver->readListSnapshot().size());
    ASSERT_GT(blocks, 0);
    RunExchanges(2 * blocks);
    ExpectImageMatchesPlc();

    const QString name = QStringLiteral("var");
    QString address = QStringLiteral("3");
    QByteArray values = Words({0x5555, 0x6666, 0x7777, 0x8888, 0x9999});
    EXPECT_GT(driver->SetRegisterData(name, DevD, address, s, values, 5, 0, 1), 0);
    address = QStringLiteral("5");
    values = QByteArray("\1\0", 2);
    EXPECT_GT(driver->SetRegisterData(name, DevM, address, s, values, 2, 0, 2), 0);
    address = QStringLiteral("1");
    values = Words({42});
    EXPECT_GT(driver->SetRegisterData(name, DevTV, address, s, values, 1, 0, 3), 0);
    plc.setValue(dvpsim::Area::D, 9, 0xBEEF); // the PLC's own program moves too

    for (int i = 0; i < 20 && !driver->writeListSnapshot().isEmpty(); ++i) {
        const ExchangeResult exchange = Exchange();
        ASSERT_TRUE(exchange.sent);
        EXPECT_TRUE(exchange.result.status == StatusAccepted
                    || exchange.result.status == StatusAcceptedOutdated)
            << exchange.result.status;
    }
    EXPECT_TRUE(driver->writeListSnapshot().isEmpty());
    EXPECT_EQ(plc.value(dvpsim::Area::D, 3), 0x5555u);
    EXPECT_EQ(plc.value(dvpsim::Area::D, 7), 0x9999u);
    EXPECT_TRUE(plc.bit(dvpsim::Area::M, 5));
    EXPECT_FALSE(plc.bit(dvpsim::Area::M, 6));
    EXPECT_EQ(plc.value(dvpsim::Area::TV, 1), 42u);

    RunExchanges(blocks);
    ExpectImageMatchesPlc();
    EXPECT_EQ(info.RetryCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Variants, SessionTest,
                         testing::Values(Session{"Ascii", 0, 0}, Session{"AsciiMultiStation", 1, 0},
                                         Session{"Binary", 0, 1},
                                         Session{"BinaryMultiStation", 1, 1}),
                         [](const testing::TestParamInfo<Session> &param) {
                             return param.param.name;
                         });

} // namespace
