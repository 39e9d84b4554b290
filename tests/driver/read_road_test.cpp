/*
 * Fills a simulated PLC, lets the driver read it and checks what reaches the host's image. The
 * first suite covers one or two stations with both frame variants: it builds the read list, runs
 * one exchange per block and reads the values back. The second steps ComCommunication and DataCom
 * by hand, to see one request carried by two frames and to watch when its result and its list
 * entry change. Both work on the fixture's shared info, driver and PLCs.
 */
#include "support/host_fixture.h"

namespace {

struct Road {
    const char *name;
    int32_t multiStation;
    int32_t frameVariant;
};

class ReadRoadTest : public HostFixture, public testing::WithParamInterface<Road> {};

// Rebuild, frames, replies, image, GetRegisterData: values set in the PLC come
// back to the host after one pass over the read list.
TEST_P(ReadRoadTest, PlcValuesReachTheHostAfterOnePass)
{
    info.MultiStation = GetParam().multiStation;
    info.FrameVariant = GetParam().frameVariant;
    const bool multi = info.MultiStation != 0;
    // Two stations hold different values, so data filed under the wrong station would show.
    const QList<int> stations = multi ? QList<int>{2, 3} : QList<int>{1};

    QList<ReadVarItem> items;
    for (int station : stations) {
        dvpsim::PlcMemory &plc = Plc(station);
        // Station 2 gets 0x2000 to 0x2002 in D100 to D102, station 3 gets 0x3000 to 0x3002.
        for (int i = 0; i < 3; ++i)
            plc.setValue(dvpsim::Area::D, 100 + i, uint32_t(0x1000 * station + i));
        // Within M10 to M14 these two points read back as 0 1 0 0 1, one byte per point.
        plc.setBit(dvpsim::Area::M, 11, true);
        plc.setBit(dvpsim::Area::M, 14, true);
        plc.setBit(dvpsim::Area::X, 7, true); // X7
        plc.setValue(dvpsim::Area::TV, 5, uint32_t(500 + station));
        items << Item(DevD, QStringLiteral("100"), 3, station)
              << Item(DevM, QStringLiteral("10"), 5, station)
              << Item(DevX, QStringLiteral("0"), 8, station)
              << Item(DevTV, QStringLiteral("5"), 1, station);
    }
    Rebuild(items);
    const int blocks = int(driver->readListSnapshot().size());
    // No two items share a block, so a pass takes 4 exchanges for one station and 8 for two.
    ASSERT_EQ(blocks, 4 * int(stations.size()));

    for (const ExchangeResult &exchange : RunExchanges(blocks)) {
        ASSERT_TRUE(exchange.sent);
        EXPECT_EQ(exchange.jobKind, JobCyclicRead);
        EXPECT_EQ(exchange.result.status, StatusAccepted) << exchange.request.toHex().constData();
    }
    for (int station : stations) {
        SCOPED_TRACE(station);
        const uint16_t base = uint16_t(0x1000 * station);
        EXPECT_EQ(Get(DevD, QStringLiteral("100"), 3, station),
                  Words({base, uint16_t(base + 1), uint16_t(base + 2)}));
        EXPECT_EQ(Get(DevM, QStringLiteral("10"), 5, station), QByteArray("\0\1\0\0\1", 5));
        EXPECT_EQ(Get(DevX, QStringLiteral("6"), 2, station), QByteArray("\0\1", 2));
        EXPECT_EQ(Get(DevTV, QStringLiteral("5"), 1, station), Words({uint16_t(500 + station)}));
    }
    EXPECT_EQ(info.ReadPassDone, 0); // one pass is not more jobs than blocks
    // The pass is done with the first job beyond the block count: the fifth for one station, the
    // ninth for two.
    Exchange();
    EXPECT_EQ(info.ReadPassDone, 1);
}

INSTANTIATE_TEST_SUITE_P(Variants, ReadRoadTest,
                         testing::Values(Road{"SingleStation", 0, 0}, Road{"MultiStation", 1, 0},
                                         Road{"Binary", 0, 1}, Road{"BinaryMultiStation", 1, 1}),
                         [](const testing::TestParamInfo<Road> &param) {
                             return param.param.name;
                         });

using SplitFrameTest = HostFixture;

TEST_F(SplitFrameTest, RangesAcrossASegmentBoundaryTakeTwoFrames)
{
    struct Part {
        int start;
        int count;
    };
    // Ten registers from D4090 reach D4099 and are cut before D4096 into 6 and 4. Ten from D4086
    // end at D4095, and ten from D4096 start on the boundary, so neither is cut. M counts in
    // groups of 8 points: two groups from M1528 are cut before M1536.
    struct Case {
        int deviceType;
        int start;
        int count; // list form
        std::vector<Part> parts;
    } const cases[] = {
        {DevD, 4090, 10, {{4090, 6}, {4096, 4}}},
        {DevD, 4086, 10, {{4086, 10}}},
        {DevD, 4096, 10, {{4096, 10}}},
        {DevM, 1528, 2, {{1528, 1}, {1536, 1}}},
        {DevM, 1528, 1, {{1528, 1}}},
    };
    Plc().setValue(dvpsim::Area::D, 4095, 0x0102);
    Plc().setValue(dvpsim::Area::D, 4096, 0x0304);
    Plc().setBit(dvpsim::Area::M, 1535, true);
    Plc().setBit(dvpsim::Area::M, 1536, true);

    int32_t previousHostCode = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.deviceType << " " << c.start << " " << c.count);
        // Each case has its own host code, which shows whether the result record has moved on to
        // this job.
        const int32_t hostCode = previousHostCode + 1;
        ASSERT_GT(AddOnceRead(c.deviceType, c.start, c.count, hostCode), 0);
        for (size_t part = 0; part < c.parts.size(); ++part) {
            const ComFrame *frame = driver->ComCommunication();
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->request.start, c.parts[part].start);
            EXPECT_EQ(frame->request.count, c.parts[part].count);
            EXPECT_EQ(info.JobFrameCount, int(c.parts.size()));
            QByteArray reply = dvpsim::Answer(line, frame->frame);
            const VarRequest *result = driver->DataCom(&reply, int32_t(reply.size()));
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result->status, StatusAccepted);
            const bool last = part + 1 == c.parts.size();
            // Until the last frame the record still describes the job before.
            EXPECT_EQ(result->hostCode, last ? hostCode : previousHostCode);
            // The request stays queued until its last frame is answered.
            EXPECT_EQ(driver->onceReadListSnapshot().size(), last ? 0 : 1);
        }
        EXPECT_EQ(driver->ComCommunication(), nullptr);
        previousHostCode = hostCode;
    }
    // Both pairs straddle a cut, so the two parts must be stored next to each other.
    EXPECT_EQ(Get(DevD, QStringLiteral("4095"), 2), Words({0x0102, 0x0304}));
    EXPECT_EQ(Get(DevM, QStringLiteral("1535"), 2), QByteArray("\1\1", 2));
}

} // namespace
