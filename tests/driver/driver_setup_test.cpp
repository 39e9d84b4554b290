#include "support/host_fixture.h"

#include <cstring>

namespace {

TEST(DriverSetup, FreshObjectRefusesEveryCallThatNeedsSettings)
{
    Delta_DVP_Series driver;
    VarRequest request{};
    request.deviceType = DevD;
    request.addressText = QStringLiteral("0");
    request.count = 1;
    const QList<ReadVarItem> items{ReadVarItem{0, DevD, 1, 0, 0, QStringLiteral("0"), {}, 1}};
    QByteArray values("keep");
    const QString address = QStringLiteral("0");

    EXPECT_EQ(driver.QueryFinishFlag(), 1);
    EXPECT_EQ(driver.ComCommunication(), nullptr);
    EXPECT_EQ(driver.DataCom(&values, 4), nullptr);
    EXPECT_EQ(driver.AddListReadVar(&request), 0);
    EXPECT_EQ(driver.AddListWriteVar(&request, AddAsGiven), 0);
    EXPECT_EQ(driver.AddListOnceReadVar(&request, AddMerged), 0);
    EXPECT_EQ(driver.ReCreatReadVarList(&items), 0);
    EXPECT_EQ(driver.GetRegisterData(DevD, address, 1, values, 1), 0);
    EXPECT_EQ(driver.SetRegisterData(address, DevD, address, 1, values, 1, 0, 0), 0);

    EXPECT_EQ(values, QByteArray("keep"));
    EXPECT_TRUE(driver.readListSnapshot().isEmpty());
    EXPECT_TRUE(driver.writeListSnapshot().isEmpty());
    EXPECT_TRUE(driver.onceReadListSnapshot().isEmpty());
    EXPECT_EQ(driver.jobKind(), JobNone);
    driver.withImage([](const dvp::RegisterImage &image, const dvp::StationRegisterList &store) {
        EXPECT_EQ(dvp::StoredElement(image, DevD, 0), 0u);
        EXPECT_EQ(store.size(), 0);
    });
}

using DriverSetupTest = HostFixture;

TEST_F(DriverSetupTest, NullArgumentsAreRefused)
{
    EXPECT_EQ(driver->AddListReadVar(nullptr), 0);
    EXPECT_EQ(driver->AddListWriteVar(nullptr, AddMerged), 0);
    EXPECT_EQ(driver->AddListOnceReadVar(nullptr, AddMerged), 0);
    EXPECT_EQ(driver->ReCreatReadVarList(nullptr), 0);
    EXPECT_EQ(driver->DataCom(nullptr, 0), nullptr); // nothing pending

    ASSERT_GT(AddOnceRead(DevD, 0, 1), 0);
    ASSERT_NE(driver->ComCommunication(), nullptr);
    const VarRequest *result = driver->DataCom(nullptr, 15);
    ASSERT_NE(result, nullptr); // an empty reply, rejected
    EXPECT_EQ(result->status, StatusResendPending);
}

TEST_F(DriverSetupTest, VerbatimBitRequestsStartOnAGroup)
{
    VarRequest request{};
    request.deviceType = DevM;
    request.start = 13;
    request.count = 1;
    request.station = 1;
    ASSERT_EQ(driver->AddListReadVar(&request), 1);
    const VarRequest stored = driver->readListSnapshot().at(0);
    EXPECT_EQ(stored.start, 8);
    EXPECT_EQ(stored.count, 2); // points 13 to 20 need groups 8 and 16
}

TEST_F(DriverSetupTest, SecondSettingsRecordTakesOverAndKeepsTheLists)
{
    ComInfo second = info;
    second.reserved40 = 5;
    second.reserved52 = 6;
    second.reserved0 = 9;
    second.JobFrameCount = -3;
    ASSERT_GT(AddOnceRead(DevD, 0, 1), 0);
    ASSERT_GT(AddOnceRead(DevD, 8, 1), 0);
    ASSERT_TRUE(Exchange().answered);
    const ComInfo firstAfterJob = info;

    driver->SetComInfo(&second);
    EXPECT_EQ(second.reserved40, 0);
    EXPECT_EQ(second.reserved52, 0);
    EXPECT_EQ(second.reserved0, 9);
    EXPECT_EQ(driver->onceReadListSnapshot().size(), 1);

    const ExchangeResult exchange = Exchange();
    ASSERT_TRUE(exchange.answered);
    EXPECT_EQ(exchange.result.start, 8);
    EXPECT_EQ(second.JobFrameCount, 1);
    EXPECT_EQ(second.CompletedFrameCount, 1);
    EXPECT_EQ(std::memcmp(&info, &firstAfterJob, sizeof info), 0);
}

TEST_F(DriverSetupTest, SetupCallsLeaveTheCycleAlone)
{
    Plc().setValue(dvpsim::Area::D, 0, 0x1234);
    ASSERT_GT(AddOnceRead(DevD, 0, 1), 0);
    driver->FlashLocalRegister(1, 2, 3);
    EXPECT_EQ(driver->QueryFinishFlag(), 1);
    const ExchangeResult exchange = Exchange();
    EXPECT_EQ(exchange.result.status, StatusAccepted);
    EXPECT_EQ(Get(DevD, QStringLiteral("0"), 1), QByteArray("\x34\x12", 2));
    EXPECT_EQ(driver->QueryFinishFlag(), 1);
}

} // namespace
