#include "support/host_fixture.h"

#include <cstring>
#include <string>

namespace {

class CommunicationCycleTest : public HostFixture {
protected:
    void Fill(int writes, int onceReads, int readBlocks)
    {
        for (int i = 0; i < writes; ++i)
            ASSERT_GT(AddWrite(DevD, 100 + i, QByteArray(2, char(i)), 1), 0);
        for (int i = 0; i < onceReads; ++i)
            ASSERT_GT(AddOnceRead(DevD, 200 + i, 1, 0, i), 0);
        QList<ReadVarItem> items;
        for (int i = 0; i < readBlocks; ++i)
            items.append(Item(DevD, QString::number(1000 * i), 2));
        if (!items.isEmpty())
            Rebuild(items);
    }

    // One letter per call: the kind of job served, '-' when nothing was sent.
    std::string ServiceOrder(int calls)
    {
        std::string order;
        for (const ExchangeResult &exchange : RunExchanges(calls)) {
            if (!exchange.sent)
                order += '-';
            else
                order += exchange.jobKind == JobWrite ? 'W' : exchange.jobKind == JobOnceRead ? 'O' : 'R';
        }
        return order;
    }
};

TEST_F(CommunicationCycleTest, ServesWritesThenOnceReadsThenOneReadBlockInBursts)
{
    struct Case {
        int writes;
        int onceReads;
        int readBlocks;
        const char *order;
    } const cases[] = {
        {0, 0, 0, "---"},
        {7, 0, 0, "WWWWW-WW-"},
        {12, 12, 2, "WWWWWOOOOORWWWWWOOOOORWWOOR"},
        {6, 0, 2, "WWWWWRWRR"},
        {0, 6, 1, "OOOOOROR"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order);
        RenewDriver();
        Fill(c.writes, c.onceReads, c.readBlocks);
        EXPECT_EQ(ServiceOrder(int(std::strlen(c.order))), c.order);
    }
}

TEST_F(CommunicationCycleTest, PendingFrameIsHandedOutAgainWhateverIsQueued)
{
    Fill(0, 0, 1);
    const ComFrame *pending = driver->ComCommunication();
    ASSERT_NE(pending, nullptr);
    const QByteArray sent = pending->frame;
    Fill(1, 1, 0);
    info.FrameVariant = 1;
    EXPECT_EQ(driver->ComCommunication(), pending);
    EXPECT_EQ(pending->frame, sent);
    EXPECT_EQ(driver->jobKind(), JobCyclicRead);
    EXPECT_EQ(driver->frameQueueSize(), 1);

    // A rejected reply leaves it at the head for the resend.
    QByteArray garbage("nonsense");
    ASSERT_EQ(driver->DataCom(&garbage, pending->replyLength)->status, StatusResendPending);
    EXPECT_EQ(driver->ComCommunication(), pending);
}

TEST_F(CommunicationCycleTest, FrameVariantIsReadWhenAJobStarts)
{
    Fill(0, 0, 1);
    const ExchangeResult ascii = Exchange();
    info.FrameVariant = 1;
    const ExchangeResult binary = Exchange();
    ASSERT_TRUE(ascii.sent && binary.sent);
    EXPECT_EQ(ascii.request.at(0), ':');
    EXPECT_EQ(binary.request.size(), 22);
    EXPECT_EQ(binary.request.at(0), 22);
}

TEST_F(CommunicationCycleTest, BinaryWriteCountsItsOwnFrame)
{
    // A split read abandoned with none of its two frames answered.
    info.RetryLimit = 0;
    Rebuild({Item(DevD, QStringLiteral("4090"), 10)});
    DropNextReply();
    ASSERT_EQ(Exchange().result.status, StatusNothingReceived + 1);
    ASSERT_EQ(info.JobFrameCount, 2);

    info.FrameVariant = 1;
    ASSERT_EQ(AddWrite(DevD, 0, Words({0x1234}), 1), 1);
    ASSERT_NE(driver->ComCommunication(), nullptr);
    EXPECT_EQ(info.JobFrameCount, 1);
    EXPECT_EQ(info.CompletedFrameCount, 0);
    EXPECT_EQ(Exchange().result.status, StatusAccepted);
    EXPECT_TRUE(driver->writeListSnapshot().isEmpty());
    EXPECT_EQ(Exchange().jobKind, JobCyclicRead); // the write is not sent again
    EXPECT_EQ(Plc().value(dvpsim::Area::D, 0), 0x1234u);
}

} // namespace
