// What the manual pages tell an integrator, held to the code: each case is
// a sentence of dvp_driver.h that a host relies on.
#include "support/host_fixture.h"
#include "support/request_builder.h"
#include "support/sim_areas.h"

#include <cstring>

namespace {

using dvpsim::Area;
using PageClaimsTest = HostFixture;

// "A broadcast, station 0 in multi-station mode, has replyLength 17 like any
// write; a length of 0 is its success."
TEST_F(PageClaimsTest, ABroadcastIsAWriteToStation0AndSilenceIsItsSuccess)
{
    info.MultiStation = 1;
    info.WriteMode = WriteModeQueued;
    RenewDriver();
    ASSERT_EQ(driver->SetRegisterData(QStringLiteral("all"), DevD, QStringLiteral("7"), 0,
                                      Words({0x0102}), 1, 0, 0),
              1);
    const ComFrame *frame = driver->ComCommunication();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->request.station, 0);
    EXPECT_EQ(frame->replyLength, 17);
    const VarRequest *result = driver->DataCom(nullptr, 0);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->status, StatusAccepted);
}

// "length counts CR and LF even where reply does not hold them."
TEST_F(PageClaimsTest, ALengthCountsCrAndLfWhereTheReplyLeavesThemOut)
{
    struct Case {
        bool lengthCountsEnd;
        int32_t status;
    } const cases[] = {{true, StatusAccepted}, {false, StatusWrongLength + 1}};
    Plc().setValue(Area::D, 0, 0x0A0B);
    info.RetryLimit = 0; // the failure's own code, not a resend
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lengthCountsEnd);
        RenewDriver();
        ASSERT_EQ(AddOnceRead(DevD, 0, 1), 1);
        const ComFrame *frame = driver->ComCommunication();
        ASSERT_NE(frame, nullptr);
        QByteArray reply = dvpsim::Answer(line, frame->frame.left(frame->sendLength));
        ASSERT_TRUE(reply.endsWith("\r\n"));
        reply.chop(2);
        const int32_t length = int32_t(reply.size()) + (c.lengthCountsEnd ? 2 : 0);
        const VarRequest *result = driver->DataCom(&reply, length);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->status, c.status);
    }
}

// "Status 100 on a write: the PLC executed it and the image holds its values."
TEST_F(PageClaimsTest, AWriteAcceptedAsOutdatedIsInThePlcAndTheImage)
{
    ASSERT_EQ(AddWrite(DevD, 5, Words({0x4321}), 1), 1);
    info.RequestTag = 9;
    const ExchangeResult write = Exchange();
    EXPECT_EQ(write.result.status, StatusAcceptedOutdated);
    EXPECT_EQ(Plc().value(Area::D, 5), 0x4321u);
    EXPECT_EQ(Get(DevD, QStringLiteral("5"), 1), Words({0x4321}));
}

// "A MaxBlockLength of 0 or below is taken as 1."
TEST_F(PageClaimsTest, AMaxBlockLengthBelow1IsTakenAs1)
{
    info.WriteMode = WriteModeQueued;
    for (const int32_t maxBlockLength : {0, -4}) {
        SCOPED_TRACE(maxBlockLength);
        info.MaxBlockLength = maxBlockLength;
        RenewDriver();
        Rebuild({Item(DevD, QStringLiteral("0"), 3)});
        VarRequest once = Request(DevD, 0, 3).Texts({}, QStringLiteral("10"));
        EXPECT_EQ(driver->AddListOnceReadVar(&once, AddMerged), 3);
        EXPECT_EQ(driver->SetRegisterData(QStringLiteral("w"), DevD, QStringLiteral("20"), 0,
                                          Words({1, 2, 3}), 3, 0, 0),
                  3);
        for (const dvp::RequestList &list :
             {driver->readListSnapshot(), driver->onceReadListSnapshot(),
              driver->writeListSnapshot()}) {
            ASSERT_EQ(list.size(), 3);
            for (const VarRequest &request : list)
                EXPECT_EQ(request.count, 1);
        }
    }
}

// "Writes added as given have no limit; merged ones stop at 1024."
TEST_F(PageClaimsTest, WritesAddedAsGivenHaveNoLimit)
{
    constexpr int kWrites = 1100;
    for (int i = 0; i < kWrites; ++i) {
        VarRequest write = Request(DevD, i, 1).Write(Words({uint16_t(i)}));
        ASSERT_EQ(driver->AddListWriteVar(&write, AddAsGiven), i + 1);
    }
    VarRequest merged = Request(DevD, 5000, 1).Write(Words({1}));
    EXPECT_EQ(driver->AddListWriteVar(&merged, AddMerged), kWrites);
}

// "A once-read whose requestTag is not RequestTag (0, that of a VarRequest{},
// once the host moved on) is checked, stores nothing and never calls back."
TEST_F(PageClaimsTest, AOnceReadOfAnotherRequestTagNeverCallsBack)
{
    info.RequestTag = 5;
    Plc().setValue(Area::D, 3, 0x0303);
    VarRequest once{};
    once.deviceType = DevD;
    once.addressText = QStringLiteral("3");
    once.count = 1;
    once.hostRef = 8;
    ASSERT_EQ(driver->AddListOnceReadVar(&once, AddMerged), 1);
    EXPECT_EQ(Exchange().result.status, StatusAcceptedOutdated);
    EXPECT_TRUE(Callbacks().empty());
    EXPECT_EQ(Get(DevD, QStringLiteral("3"), 1), Words({0}));
}

// "A 32-bit value in two data registers goes low word first, as the PLC's
// 32-bit instructions hold it: the float 3.5 (0x40600000) at D200 is 0x0000
// in D200 and 0x4060 in D201."
TEST_F(PageClaimsTest, AFloatGoesLowWordFirst)
{
    info.WriteMode = WriteModeQueued;
    const float value = 3.5f;
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const QByteArray bytes(reinterpret_cast<const char *>(&bits), 4); // little-endian host
    ASSERT_EQ(driver->SetRegisterData(QStringLiteral("speed"), DevD, QStringLiteral("200"), 0,
                                      bytes, 2, 0, 0),
              1);
    EXPECT_EQ(Exchange().result.status, StatusAccepted);
    EXPECT_EQ(Plc().value(Area::D, 200), 0x0000u);
    EXPECT_EQ(Plc().value(Area::D, 201), 0x4060u);
}

} // namespace
