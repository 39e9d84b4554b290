#include "support/host_fixture.h"
#include "support/request_builder.h"

#include <vector>

namespace {

using ListAdditionsTest = HostFixture;

TEST_F(ListAdditionsTest, OnceReadByAddressTextIsNormalisedSplitAndDeduplicated)
{
    struct Case {
        int32_t multiStation;
        int deviceType;
        const char *address;
        int count;
        int maxBlockLength;
        int32_t listSize;
        int lastStart;
        int lastCount;
        int station;
    } const cases[] = {
        {0, DevM, "13", 5, 2, 1, 8, 2, 1},
        {0, DevD, "10", 250, 100, 3, 210, 50, 1},
        {0, DevCV32, "200", 4, 2, 1, 0, 2, 1},
        {1, DevD, "0", 3, 16, 1, 0, 3, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.deviceType << " " << c.address);
        info.MultiStation = c.multiStation;
        info.MaxBlockLength = c.maxBlockLength;
        RenewDriver();
        VarRequest request{};
        request.hostCode = 1;
        request.deviceType = c.deviceType;
        request.addressText = QString::fromLatin1(c.address);
        request.count = c.count;
        request.station = 3;
        request.auxValue1 = 9;
        const VarRequest asGiven = request;

        EXPECT_EQ(driver->AddListOnceReadVar(&request, AddMerged), c.listSize);
        EXPECT_EQ(request.start, c.lastStart);
        EXPECT_EQ(request.count, c.lastCount);
        EXPECT_EQ(request.station, c.station);
        EXPECT_EQ(request.auxValue1, 0);
        EXPECT_EQ(driver->onceReadListSnapshot().last().start, c.lastStart);

        VarRequest again = asGiven; // the same request while the first waits
        EXPECT_EQ(driver->AddListOnceReadVar(&again, AddMerged), c.listSize);
    }
}

TEST_F(ListAdditionsTest, OnceReadWithoutAnOffsetLeavesTheRecordAlone)
{
    VarRequest request{};
    request.deviceType = DevCV32;
    request.addressText = QStringLiteral("199");
    request.count = 4;
    request.start = 55;
    EXPECT_EQ(driver->AddListOnceReadVar(&request, AddMerged), 0);
    EXPECT_EQ(request.start, 55);
    EXPECT_EQ(request.count, 4);
    EXPECT_TRUE(driver->onceReadListSnapshot().isEmpty());
}

// Nothing to queue, yet the working record takes what the normalising set,
// as it does for a request that is queued.
TEST_F(ListAdditionsTest, OnceReadOfNoElementStillFillsTheWorkingRecord)
{
    struct Case {
        int deviceType;
        const char *address;
        int count; // as the host counts
        int start; // in list form
    } const cases[] = {
        {DevD, "100", 0, 100},
        {DevD, "100", -5, 100},
        {DevM, "13", 0, 8},
        {DevCV32, "201", 1, 1}, // half a counter
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.deviceType << " " << c.address << " " << c.count);
        VarRequest request = Request(DevD, 0, 0, 9).Aux(7, 8);
        request.deviceType = c.deviceType;
        request.addressText = QString::fromLatin1(c.address);
        request.count = c.count;
        EXPECT_EQ(driver->AddListOnceReadVar(&request, AddMerged), 0);
        EXPECT_TRUE(driver->onceReadListSnapshot().isEmpty());
        EXPECT_EQ(request.start, c.start);
        EXPECT_EQ(request.station, info.Station);
        EXPECT_EQ(request.auxValue1, 0);
        EXPECT_EQ(request.auxValue2, 0);
        EXPECT_LT(request.count, 1);
    }
}

TEST_F(ListAdditionsTest, RebuildReplacesTheReadList)
{
    EXPECT_EQ(Rebuild({Item(DevD, QStringLiteral("0"), 4), Item(DevM, QStringLiteral("0"), 8)}), 0);
    EXPECT_EQ(driver->readListSnapshot().size(), 2);
    RunExchanges(3);
    ASSERT_EQ(info.ReadPassDone, 1);

    EXPECT_EQ(Rebuild({}), 0);
    EXPECT_TRUE(driver->readListSnapshot().isEmpty());
    EXPECT_EQ(info.ReadPassDone, 1); // an empty item list only empties

    info.MultiStation = 1;
    EXPECT_EQ(Rebuild({Item(DevD, QStringLiteral("0"), 4, 1), Item(DevD, QStringLiteral("2"), 4, 2),
                       Item(DevD, QStringLiteral("8"), 2, 1)}),
              2);
    EXPECT_EQ(info.ReadPassDone, 0);
    const dvp::RequestList readList = driver->readListSnapshot();
    ASSERT_EQ(readList.size(), 2);
    EXPECT_EQ(readList.at(0).station, 1);
    EXPECT_EQ(readList.at(0).count, 10);
    EXPECT_EQ(readList.at(1).station, 2);
    EXPECT_EQ(readList.at(0).hostRef, -1);
}

// A block added to the read list is read last, wherever the reading of the
// list has got to.
TEST_F(ListAdditionsTest, AddedReadBlockJoinsAtTheBack)
{
    const QList<ReadVarItem> items{Item(DevD, QStringLiteral("0"), 1),
                                   Item(DevD, QStringLiteral("100"), 1),
                                   Item(DevD, QStringLiteral("200"), 1)};
    for (int read = 0; read < 3; ++read) {
        SCOPED_TRACE(read);
        RenewDriver();
        Rebuild(items);
        RunExchanges(read);
        VarRequest block = Request(DevD, 300, 1);
        ASSERT_EQ(driver->AddListReadVar(&block), 4);

        std::vector<int> expected;
        for (int i = 0; i < 3; ++i)
            expected.push_back(100 * ((read + i) % 3));
        expected.push_back(300);
        std::vector<int> listed;
        for (const VarRequest &request : driver->readListSnapshot())
            listed.push_back(request.start);
        EXPECT_EQ(listed, expected);
        std::vector<int> readInTurn;
        for (const ExchangeResult &exchange : RunExchanges(4))
            readInTurn.push_back(exchange.result.start);
        EXPECT_EQ(readInTurn, expected);
    }
}

} // namespace
