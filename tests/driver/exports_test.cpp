// The built shared library, loaded as a host loads it: every export resolves
// by its plain name and a short read runs through them.
#include "dvp_driver.h"
#include "shared_library.h"
#include "tools/sim/plc_answer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ExportsTest : public testing::Test {
protected:
    void SetUp() override
    {
        library_ = std::make_unique<SharedLibrary>(DVP_DRIVER_LIBRARY);
        ASSERT_TRUE(library_->loaded()) << library_->error();
    }

    template <typename Function> Function *Resolve(const char *name)
    {
        return reinterpret_cast<Function *>(library_->symbol(name));
    }

    std::unique_ptr<SharedLibrary> library_;
};

TEST_F(ExportsTest, EveryExportResolvesByItsPlainName)
{
    const char *names[] = {
        "SetComInfo",
        "RegistCallBackFuncIntf",
        "FlashLocalRegister",
        "QueryFinishFlag",
        "ComCommunication",
        "DataCom",
        "PLCAddressChangeIntef",
        "AddListReadVar",
        "AddListWriteVar",
        "AddListOnceReadVar",
        "ReCreatReadVarList",
        "GetRegisterData",
        "SetRegisterData",
        "_ZN16Delta_DVP_SeriesC1Ev",
    };
    for (const char *name : names)
        EXPECT_NE(library_->symbol(name), nullptr) << name;
    EXPECT_EQ(library_->symbol("_ZN3dvp17ConvertAddressTextEiRK7QString"), nullptr);
}

TEST_F(ExportsTest, ShortReadThroughTheExports)
{
    auto setComInfo = Resolve<decltype(SetComInfo)>("SetComInfo");
    auto queryFinishFlag = Resolve<decltype(QueryFinishFlag)>("QueryFinishFlag");
    auto addressChange = Resolve<decltype(PLCAddressChangeIntef)>("PLCAddressChangeIntef");
    auto rebuild = Resolve<decltype(ReCreatReadVarList)>("ReCreatReadVarList");
    auto comCommunication = Resolve<decltype(ComCommunication)>("ComCommunication");
    auto dataCom = Resolve<decltype(DataCom)>("DataCom");
    auto getRegisterData = Resolve<decltype(GetRegisterData)>("GetRegisterData");
    auto setRegisterData = Resolve<decltype(SetRegisterData)>("SetRegisterData");
    ASSERT_TRUE(setComInfo && queryFinishFlag && addressChange && rebuild && comCommunication
                && dataCom && getRegisterData && setRegisterData);

    ComInfo info{};
    info.MaxBlockLength = 16;
    info.Station = 1;
    info.RetryLimit = 1;
    info.reserved40 = 3;
    setComInfo(&info);
    EXPECT_EQ(info.reserved40, 0);
    EXPECT_EQ(queryFinishFlag(), 1);
    QString groupBit = QStringLiteral("1.2");
    EXPECT_EQ(addressChange(DevX, groupBit), 10);

    dvpsim::PlcLine line;
    line[1].setValue(dvpsim::Area::D, 20, 0x4321);
    QList<ReadVarItem> items{ReadVarItem{0, DevD, 0, 0, 0, QStringLiteral("20"), {}, 2}};
    EXPECT_EQ(rebuild(&items), 0);
    const ComFrame *frame = comCommunication();
    ASSERT_NE(frame, nullptr);
    QByteArray reply = dvpsim::Answer(line, frame->frame.left(frame->sendLength));
    const VarRequest *result = dataCom(&reply, int32_t(reply.size()));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->status, StatusAccepted);

    QString address = QStringLiteral("20");
    QByteArray values;
    EXPECT_EQ(getRegisterData(nullptr, DevD, address, 0, values, 2), 1);
    EXPECT_EQ(values, QByteArray("\x21\x43\0\0", 4));

    QString name = QStringLiteral("local");
    QByteArray written("\x05\x00", 2);
    EXPECT_EQ(setRegisterData(name, DevD, address, 0, written, 1, 0, 0), 1);
    EXPECT_EQ(getRegisterData(nullptr, DevD, address, 0, values, 1), 1);
    EXPECT_EQ(values.left(2), written);
}

// What an integrator types by mistake: a letter O for a zero, the device
// letter left in, a bit past 7.
TEST_F(ExportsTest, AddressTextsThatAreNoNumbersGiveNoOffsetAndSendNothing)
{
    auto setComInfo = Resolve<decltype(SetComInfo)>("SetComInfo");
    auto addressChange = Resolve<decltype(PLCAddressChangeIntef)>("PLCAddressChangeIntef");
    auto rebuild = Resolve<decltype(ReCreatReadVarList)>("ReCreatReadVarList");
    auto comCommunication = Resolve<decltype(ComCommunication)>("ComCommunication");
    auto getRegisterData = Resolve<decltype(GetRegisterData)>("GetRegisterData");
    auto setRegisterData = Resolve<decltype(SetRegisterData)>("SetRegisterData");
    ASSERT_TRUE(setComInfo && addressChange && rebuild && comCommunication && getRegisterData
                && setRegisterData);
    ComInfo info{};
    info.MaxBlockLength = 16;
    info.Station = 1;
    info.WriteMode = WriteModeQueued;
    setComInfo(&info);
    rebuild(nullptr);

    struct Case {
        int32_t deviceType;
        const char *text;
    } const noOffset[] = {
        {DevX, "1.8"},
        {DevY, "1.9"},
        {DevX, "1.2.3"},
        {DevY, "a.b"},
        {DevX, "2."},
        {DevY, ".5"},
        {DevX, "17"},
        {DevD, "1O0"},
        {DevD, "abc"},
        {DevD, ""},
        {DevD, "D100"},
        {DevM, "M5"},
        {DevCV32, "C200"},
        // Elements past the image, and a device code that names none.
        {DevD, "10000"},
        {DevX, "37.7"},
        {DevY, "32.0"},
        {DevM, "4096"},
        {DevCV32, "312"},
        {42, "5"},
    };
    for (const Case &c : noOffset) {
        SCOPED_TRACE(testing::Message() << "type " << c.deviceType << " text \"" << c.text << "\"");
        QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(addressChange(c.deviceType, text), -1);
        if (c.deviceType == DevX || c.deviceType == DevY)
            continue; // the other exports take X and Y in octal
        QString name = QStringLiteral("tag");
        QByteArray values("\x39\x30", 2);
        EXPECT_EQ(setRegisterData(name, c.deviceType, text, 1, values, 1, 0, 0), 0);
        EXPECT_EQ(comCommunication(), nullptr);
        EXPECT_EQ(getRegisterData(nullptr, c.deviceType, text, 0, values, 1), 0);
    }
    QString groupBit = QStringLiteral(" 31.7 ");
    EXPECT_EQ(addressChange(DevY, groupBit), 255);
}

} // namespace
